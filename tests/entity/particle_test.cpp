// Particle generators and affectors without a GL context, on an injected
// clock: the record layout, emission timing of both kinds, recycling, the
// emission cone, ageing, sprite cells, distance keys, and each affector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "ENTITY.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "PARTICLE.h"
#include "SCENE.h"
#include "SHADER.h"
#include "texture_fixture.h"

using QUORL::CAMERA;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SCENE;
using namespace QUORL::PARTICLE;

namespace {

// Time in whole milliseconds that the tests step by hand. COUNTING stores it at each emission, so
// the recorded times are exact and do not depend on the machine's speed.
uint64_t fakeNow = 0;
uint64_t FakeClock() { return fakeNow; }

// 60 updates a second in whole milliseconds: 16, 17, 17, 16, 17, 17 ...
uint64_t FrameStep(int frame) { return frame % 3 == 0 ? 16 : 17; }

// Counts emissions with the clock value at which each happened.
template <class KIND>
class COUNTING : public KIND {
 public:
  // The hook runs inside the generator's own update, so fakeNow is the time of the frame that
  // emitted. The record itself is left untouched.
  void OnEmit(PARTICLEDATA&) override { emittedAt.push_back(fakeNow); }
  std::vector<uint64_t> emittedAt;
};

// The clock, the time accumulators, the active camera and the libraries are process-wide, so each
// test sets up its own starting state and takes it down again.
class ParticleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting at 1000 rather than 0 means emission times carry this offset: 1016 in a test is 16
    // ms after the start.
    fakeNow = 1000;
    GENERATOR::SetClock(FakeClock);
    // Time left over from an earlier test would bring the first emission of the next one forward.
    GENERATOR::ResetAccumulators();
    SCENE::SetProcessActiveCamera(nullptr);
    // A fixed seed makes whatever is drawn from std::rand repeat from run to run.
    std::srand(12345);
  }
  void TearDown() override {
    // Generators and affectors point to nodes, so they are deleted before NODE::DeleteAll. The
    // shared libraries follow once the entities are gone as well.
    DeleteAll();
    GENERATOR::SetClock(nullptr);
    SCENE::SetProcessActiveCamera(nullptr);
    NODE::DeleteAll();
    QUORL::ENTITY::DeleteAll();
    QUORL::MESH::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::SHADER::ClearAll();
  }

  // A record is live only while its life is above zero; zero and negative values both count as
  // free.
  static int LiveCount(const std::vector<PARTICLEDATA>& records) {
    int live = 0;
    for (const PARTICLEDATA& record : records) live += record.life > 0.0f ? 1 : 0;
    return live;
  }
};

// The empty subclasses only split the tests into two named groups over the same fixture.
class EntityParticle : public ParticleFixture {};
class EntityAffector : public ParticleFixture {};

// ---------------------------------------------------------------- record

TEST_F(EntityParticle, TheRecordIsTheInstancedVertexLayout) {
  // The layout is 22 four-byte values without padding, 22 x 4 = 88. Moving or adding a field
  // shifts the offsets below, which the vertex attributes of the instanced kind depend on.
  EXPECT_EQ(sizeof(PARTICLEDATA), 88u);
  const struct {
    size_t offset, expected;
    const char* field;
  } fields[] = {
      {offsetof(PARTICLEDATA, position), 0, "position"},  {offsetof(PARTICLEDATA, velocity), 12, "velocity"},
      {offsetof(PARTICLEDATA, life), 24, "life"},         {offsetof(PARTICLEDATA, color), 28, "color"},
      {offsetof(PARTICLEDATA, reserved), 40, "reserved"}, {offsetof(PARTICLEDATA, size), 44, "size"},
      {offsetof(PARTICLEDATA, rotation), 48, "rotation"}, {offsetof(PARTICLEDATA, distance), 52, "distance"},
      {offsetof(PARTICLEDATA, previous), 56, "previous"}, {offsetof(PARTICLEDATA, decay), 68, "decay"},
      {offsetof(PARTICLEDATA, hitObject), 72, "hit"},     {offsetof(PARTICLEDATA, owner), 76, "owner"},
      {offsetof(PARTICLEDATA, tag), 80, "tag"},           {offsetof(PARTICLEDATA, index), 84, "index"},
  };
  for (const auto& f : fields) EXPECT_EQ(f.offset, f.expected) << f.field;
  // A default record has life 0, so it is free from the start. Its decay of 1 is replaced when a
  // particle is emitted into it.
  const PARTICLEDATA fresh;
  EXPECT_EQ(fresh.life, 0.0f);
  EXPECT_EQ(fresh.decay, 1.0f);
  EXPECT_EQ(fresh.hitObject, 0u);
}

TEST_F(EntityParticle, InitSizesTheArrayOnceWithOwnerTagAndIndex) {
  INSTANCEDGENERATOR* generator = CreateInstancedGenerator("");
  // Tag and count must be set before Init, which sizes the array and copies the tag into each
  // record.
  generator->SetTag(7)->SetMaxParticles(5);
  ASSERT_TRUE(generator->Init());
  EXPECT_EQ(generator->GetTexture(), "particle.png");
  ASSERT_NE(generator->GetMaterial(), nullptr);
  ASSERT_NE(generator->GetShader(), nullptr);
  EXPECT_EQ(generator->GetShader()->name, "instanced_particle");
  EXPECT_NE(generator->GetShader()->sources[0].find("#version 400 core"), std::string::npos);
  ASSERT_EQ(generator->GetParticles().size(), 5u);
  for (int i = 0; i < 5; i++) {
    const PARTICLEDATA& record = generator->GetParticles()[size_t(i)];
    EXPECT_EQ(record.owner, generator->GetHandle());
    EXPECT_EQ(record.tag, 7);
    EXPECT_EQ(record.index, i);
    EXPECT_EQ(record.life, 0.0f);
  }
  // The handle doubles as the owner stored in the records: 1 for this generator, 2 for the point
  // generator made below.
  EXPECT_EQ(generator->GetHandle(), 1u);
  // Later changes of the count reach nothing built.
  generator->SetMaxParticles(9);
  generator->Update();
  EXPECT_EQ(generator->GetParticles().size(), 5u);

  POINTGENERATOR* points = CreatePointGenerator("spark.png");
  points->Update();
  // Without SetMaxParticles the array gets 50 records, and the first Update builds it without a
  // separate Init call.
  EXPECT_EQ(points->GetParticles().size(), 50u);
  EXPECT_EQ(points->GetShader()->name, "particle");
  EXPECT_NE(points->GetShader()->sources[0].find("#version 330 core"), std::string::npos);
  EXPECT_EQ(points->GetParticles()[0].owner, 2u);
  // A larger count later: emission and ageing stay inside the built array.
  points->SetMaxParticles(200)->SetRate(100.0f);
  // Three seconds at this rate are enough to fill all 50 records. An index bounded by the new
  // count of 200 would run past the end of the array.
  fakeNow += 3000;
  points->Update();
  EXPECT_EQ(points->GetParticles().size(), 50u);
  EXPECT_EQ(LiveCount(points->GetParticles()), 50);
  EXPECT_TRUE(points->Init());  // a second Init changes nothing
  EXPECT_EQ(LiveCount(points->GetParticles()), 50);
  ASSERT_NE(points->GetMesh(), nullptr);
  // The mesh holds a single vertex however many records there are.
  EXPECT_EQ(points->GetMesh()->GetVertexCount(), 1u);
}

// ---------------------------------------------------------------- timing

TEST_F(EntityParticle, PointKindEmitsAtTheFirstUpdateWithTimeThenOncePerSecond) {
  COUNTING<POINTGENERATOR> generator;
  generator.Update();  // Init: no time has passed yet
  EXPECT_TRUE(generator.emittedAt.empty());
  // Three steps add up to 50 ms, so 150 frames cover 2500 ms: room for emissions near 16, 1016 and
  // 2016 ms after the start.
  for (int frame = 0; frame < 150; frame++) {
    fakeNow += FrameStep(frame);
    generator.Update();
  }
  ASSERT_GE(generator.emittedAt.size(), 3u);
  // The first step is 16 ms, hence 1000 + 16. This kind does not wait for a full second before its
  // first particle.
  EXPECT_EQ(generator.emittedAt[0], 1016u);
  // An emission can only fall on an update, so the gap may miss 1000 ms by up to one frame, 17 ms.
  EXPECT_NEAR(double(generator.emittedAt[1] - generator.emittedAt[0]), 1000.0, 17.0);
  EXPECT_NEAR(double(generator.emittedAt[2] - generator.emittedAt[1]), 1000.0, 17.0);
}

TEST_F(EntityParticle, InstancedKindEmitsOnceAWholeSecondAccumulated) {
  COUNTING<INSTANCEDGENERATOR> generator;
  ASSERT_TRUE(generator.Init());
  // 125 frames make 41 x 50 + 16 + 17 = 2083 ms, enough for two emissions but not for a third.
  for (int frame = 0; frame < 125; frame++) {
    fakeNow += FrameStep(frame);
    // The clock goes first, so that the records are updated with the time of this frame. Passing
    // the generator's own array keeps the test free of any GL buffer.
    generator.AdvanceClock();
    generator.UpdateRecords(generator.GetParticles().data());
  }
  ASSERT_EQ(generator.emittedAt.size(), 2u);
  // Sixty frames add up to exactly 1000 ms, and that is not yet enough: the accumulated time must
  // exceed a second. The next frame adds 16 ms and emits at 1016, inside the bound of 1017.
  EXPECT_GT(generator.emittedAt[0] - 1000, 1000u);
  EXPECT_LE(generator.emittedAt[0] - 1000, 1017u);
  EXPECT_NEAR(double(generator.emittedAt[1] - generator.emittedAt[0]), 1000.0, 17.0);
}

TEST_F(EntityParticle, ElapsedIsWholeMillisecondsTimesSpeedTruncated) {
  INSTANCEDGENERATOR generator;
  generator.SetSpeed(1.5f);
  generator.Init();
  fakeNow += 7;
  generator.AdvanceClock();
  EXPECT_EQ(generator.GetElapsed(), 10u);  // 10.5 truncated
  // The clock stands still before the second call, so elapsed must drop to 0 instead of repeating
  // the 10. The time then equals the frame set here.
  generator.SetFrame(3);
  generator.AdvanceClock();
  EXPECT_EQ(generator.GetElapsed(), 0u);
  EXPECT_EQ(generator.time, 3.0f);
}

TEST_F(EntityParticle, WithoutAShaderThePointKindStopsBeforeEmitting) {
  COUNTING<POINTGENERATOR> generator;
  generator.Update();
  // The shader is removed after the first Update because building the generator is what supplies
  // it.
  generator.SetShader(nullptr);
  generator.GetParticles()[0].life = 0.5f;
  // Two seconds would be plenty for an emission and for visible ageing if the update went on.
  fakeNow += 2000;
  generator.Update();
  EXPECT_TRUE(generator.emittedAt.empty());
  EXPECT_EQ(generator.GetParticles()[0].life, 0.5f);  // not aged either
}

TEST_F(EntityParticle, NotEmittingStopsNewParticlesButLiveOnesAge) {
  COUNTING<POINTGENERATOR> generator;
  generator.Update();
  generator.SetEmitting(false);
  generator.GetParticles()[3].life = 1.0f;
  generator.GetParticles()[3].decay = 0.1f;
  // Decay is life lost per second: 0.1 x 5 s takes the life from 1.0 to 0.5.
  fakeNow += 5000;
  generator.Update();
  EXPECT_TRUE(generator.emittedAt.empty());
  EXPECT_NEAR(generator.GetParticles()[3].life, 0.5f, 1e-6f);
}

// ---------------------------------------------------------------- recycling

TEST_F(EntityParticle, FindFreeParticleTakesTheNextDeadOrTheLeastLife) {
  INSTANCEDGENERATOR generator;
  generator.Init();
  std::vector<PARTICLEDATA>& records = generator.GetParticles();
  ASSERT_EQ(records.size(), 50u);
  // Lives from 1.00 to 1.49 leave no record free and no two equal, so the least is unambiguous.
  for (size_t i = 0; i < records.size(); i++) records[i].life = 1.0f + 0.01f * float(i);
  records[30].life = 0.3f;
  records[12].life = 0.2f;  // the least

  // All alive: the least life, wherever the search starts.
  EXPECT_EQ(generator.FindFreeParticle(records.data()), 12);
  // Raising record 12 out of the way makes 30 the least. That call also leaves 30 as the index
  // last handed out, which the search for dead records starts from.
  records[12].life = 5.0f;
  EXPECT_EQ(generator.FindFreeParticle(records.data()), 30);

  // Dead records: the first one from the index last handed out, wrapping.
  records[30].life = 5.0f;
  records[5].life = 0.0f;
  // A negative life counts as dead just like zero.
  records[40].life = -1.0f;
  EXPECT_EQ(generator.FindFreeParticle(records.data()), 40);  // after 30
  records[40].life = 5.0f;
  EXPECT_EQ(generator.FindFreeParticle(records.data()), 5);  // wrapped round

  // A full generator emitting recycles the oldest particle.
  for (PARTICLEDATA& record : records) record.life = 2.0f;
  records[44].life = 0.7f;
  // The search only returns an index; emission then overwrites that record, and its life returns
  // to the generator's default of 1.
  generator.EmitParticle(records[size_t(generator.FindFreeParticle(records.data()))]);
  EXPECT_EQ(records[44].life, 1.0f);
}

// ---------------------------------------------------------------- emission

TEST_F(EntityParticle, TheConeFollowsTheSpread) {
  GRPMATRIX identity;
  identity.LoadIdentity();
  float lowest = 1, highest = -1;
  bool negativeX = false, positiveX = false;
  for (int i = 0; i < 2000; i++) {
    // The factor is pi / 180. In these checks the cosine of the angle is the lowest y allowed: cos
    // 360 = 1 leaves only +y, cos 180 = -1 opens the whole sphere, cos 90 = 0 keeps the upper
    // half.
    const GRPVECTOR straight = RandomConeDirection(360.0f * 0.017453292519943295f, identity);
    EXPECT_NEAR(straight.x, 0.0f, 1e-3f);
    EXPECT_NEAR(straight.y, 1.0f, 1e-6f);
    EXPECT_NEAR(straight.z, 0.0f, 1e-3f);

    const GRPVECTOR sphere = RandomConeDirection(180.0f * 0.017453292519943295f, identity);
    EXPECT_NEAR(sphere.Length(), 1.0f, 1e-5f);
    // The extremes are gathered over all 2000 draws, to show that both poles and both sides are
    // really reached and not merely permitted.
    lowest = std::min(lowest, sphere.y);
    highest = std::max(highest, sphere.y);
    negativeX |= sphere.x < -0.5f;
    positiveX |= sphere.x > 0.5f;

    const GRPVECTOR half = RandomConeDirection(90.0f * 0.017453292519943295f, identity);
    EXPECT_GE(half.y, -1e-4f);
  }
  EXPECT_LT(lowest, -0.95f);
  EXPECT_GT(highest, 0.95f);
  EXPECT_TRUE(negativeX && positiveX);

  // A quarter turn about z carries +y to -x.
  GRPMATRIX turn;
  turn.LoadIdentity();
  // Elements 0 to 3 are the image of the x axis and 4 to 7 that of the y axis, so x goes to (0, 1)
  // and y to (-1, 0).
  turn[0] = 0, turn[1] = 1, turn[4] = -1, turn[5] = 0;
  // An angle of 360 degrees gives plain +y before the turn, which leaves the matrix as the only
  // influence on the result.
  const GRPVECTOR turned = RandomConeDirection(360.0f * 0.017453292519943295f, turn);
  EXPECT_NEAR(turned.x, -1.0f, 1e-5f);
  EXPECT_NEAR(turned.y, 0.0f, 1e-3f);
}

TEST_F(EntityParticle, EmissionTakesTheNodeColourLifeAndSpeed) {
  POINTGENERATOR generator;
  generator.Init();
  NODE* node = NODE::Create();
  node->SetPosition(1, 2, 3);
  node->SetRotation(0, 0, 90);
  generator.SetNode(node);
  generator.SetColor(0.25f, 0.5f, 0.75f)->SetLife(2.0f)->SetSpeed(3.0f)->SetSize(0.5f);
  PARTICLEDATA record;
  // Values no emission would produce show which fields it writes: the hit object is cleared, while
  // rotation and distance survive from the record's previous use.
  record.rotation = 9;
  record.distance = 4;
  record.hitObject = 3;
  generator.EmitParticle(record);
  EXPECT_EQ(record.position[0], 1.0f);
  EXPECT_EQ(record.position[1], 2.0f);
  EXPECT_EQ(record.position[2], 3.0f);
  EXPECT_EQ(record.color[0], 0.25f);
  EXPECT_EQ(record.color[2], 0.75f);
  EXPECT_EQ(record.life, 2.0f);
  EXPECT_EQ(record.decay, 0.1f);
  EXPECT_EQ(record.size, 0.5f);
  EXPECT_EQ(record.hitObject, 0u);
  EXPECT_EQ(record.rotation, 9.0f);  // left as it was
  EXPECT_EQ(record.distance, 4.0f);
  // The direction has unit length, so the length of the velocity is the speed that was set.
  const float length = std::sqrt(record.velocity[0] * record.velocity[0] + record.velocity[1] * record.velocity[1] +
                                 record.velocity[2] * record.velocity[2]);
  EXPECT_NEAR(length, 3.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(record.velocity[1]), 0.0f, 1e-3f);  // +y turned off the y axis

  // With the switch off the node's 90 degree turn is ignored, and the whole speed of 3 goes along
  // +y again.
  generator.orientByNode = false;
  generator.EmitParticle(record);
  EXPECT_NEAR(record.velocity[1], 3.0f, 1e-4f);
}

// ---------------------------------------------------------------- ageing

TEST_F(EntityParticle, LifeLastsTenSecondsOverTheAgeFactor) {
  const struct {
    float factor;
    double seconds;
  } cases[] = {{1.0f, 10.0}, {2.0f, 5.0}};
  for (const auto& c : cases) {
    POINTGENERATOR generator;
    // Without growth the size stays constant during life, so the zero checked at the end can only
    // come from the particle's death.
    generator.SetGrowth(0.0f);
    PARTICLEDATA record;
    generator.EmitParticle(record);
    uint64_t lived = 0;
    // The limit of 2000 frames, about 33 seconds, ends the loop even if the life never runs out.
    for (int frame = 0; record.life > 0.0f && frame < 2000; frame++) {
      generator.UpdateParticle(record, FrameStep(frame), c.factor);
      lived += FrameStep(frame);
    }
    // A life of 1 losing 0.1 a second lasts 10 s, and a factor of 2 halves that. The tolerance is
    // two frames of 17 ms.
    EXPECT_NEAR(double(lived) / 1000.0, c.seconds, 0.034) << c.factor;
    EXPECT_EQ(record.size, 0.0f) << c.factor;
    // The last step would overshoot slightly below zero; the life is held at exactly 0.
    EXPECT_EQ(record.life, 0.0f) << c.factor;
  }
}

TEST_F(EntityParticle, UpdateParticleMovesGrowsAndTurns) {
  POINTGENERATOR generator;
  generator.SetGrowth(2.0f)->SetRotationSpeed(10.0f);
  PARTICLEDATA record;
  record.life = 1.0f;
  record.decay = 0.1f;
  record.size = 1.0f;
  record.position[1] = 5.0f;
  record.velocity[1] = 2.0f;
  // Half a second gives life 1 - 0.1 x 0.5 = 0.95, y 5 + 2 x 0.5 = 6, size 1 + 2 x 0.5 = 2 and
  // rotation 10 x 0.5 = 5. The old y is kept in previous, which the collider needs.
  generator.UpdateParticle(record, 500, 1.0f);
  EXPECT_FLOAT_EQ(record.life, 0.95f);
  EXPECT_FLOAT_EQ(record.previous[1], 5.0f);
  EXPECT_FLOAT_EQ(record.position[1], 6.0f);
  EXPECT_FLOAT_EQ(record.size, 2.0f);
  EXPECT_FLOAT_EQ(record.rotation, 5.0f);
}

TEST_F(EntityParticle, SpriteCellFollowsLife) {
  POINTGENERATOR generator;
  // The cell is life x frame speed x cell count, truncated, plus the frame, wrapped at the count.
  // With 4 cells, 0.6 gives 2.4 and so 2; life 1.0 gives 4, which wraps to 0; speed 2 gives 4.8,
  // then 4, then 0.
  const struct {
    float life, frameSpeed, frame;
    int32_t cell;
  } cases[] = {{0.6f, 1, 0, 2}, {0.24f, 1, 0, 0}, {1.0f, 1, 0, 0}, {0.6f, 1, 1, 3}, {0.6f, 2, 0, 0}};
  for (const auto& c : cases) {
    generator.SetFrameSpeed(c.frameSpeed)->SetFrame(c.frame);
    PARTICLEDATA record;
    record.life = c.life;
    EXPECT_EQ(generator.CellOf(record, 4), c.cell) << c.life << " " << c.frameSpeed << " " << c.frame;
  }
  PARTICLEDATA record;
  // With no cells there is nothing to wrap by, and -1 stands for no cell.
  EXPECT_EQ(generator.CellOf(record, 0), -1);
  EXPECT_EQ(generator.GetCellCount(), 0);  // no material

  // A 2 x 2 sprite sheet from its texture description gives four cells.
  TextureRootFixture root;
  root.WriteSolidPNG("sheet.png", 8, 8, 4);
  POINTGENERATOR* sheet = CreatePointGenerator("sprite(sheet.png,2,2)");
  sheet->Init();
  EXPECT_EQ(sheet->GetCellCount(), 4);
}

// ---------------------------------------------------------------- distance keys

TEST_F(EntityParticle, DistanceKeysComeFromTheActiveCameraOnly) {
  POINTGENERATOR generator;
  // Rate 0 keeps emission from overwriting the records set by hand.
  generator.SetRate(0.0f);
  generator.Update();
  std::vector<PARTICLEDATA>& records = generator.GetParticles();
  records[0].distance = 7;
  records[1].distance = 3;
  fakeNow += 16;
  generator.Update();
  EXPECT_EQ(records[0].distance, 7.0f);  // no camera: kept, and already ordered
  EXPECT_EQ(records[1].distance, 3.0f);

  CAMERA camera;
  camera.SetPosition(0, 0, 5);
  camera.Update();
  SCENE::SetProcessActiveCamera(&camera);
  // The key is the squared distance, so 2 becomes 4, 10 becomes 100 and the 5 of the records at
  // the origin becomes 25.
  records[0].position[2] = 3;   // 2 from the eye
  records[1].position[2] = -5;  // 10 from the eye
  fakeNow += 16;
  generator.Update();
  // Keys, then one bubble pass: the far one comes first, the near one sinks
  // to the end, the rest (at the origin, 5 away) move up one place.
  EXPECT_NEAR(records[0].distance, 100.0f, 1e-2f);
  // No record was ever emitted here, so all have life 0: dead records get keys and are sorted
  // along with the rest.
  EXPECT_NEAR(records[1].distance, 25.0f, 1e-2f);
  EXPECT_NEAR(records.back().distance, 4.0f, 1e-3f);
  EXPECT_EQ(records.back().position[2], 3.0f);
  EXPECT_EQ(records[0].position[2], -5.0f);
}

// ---------------------------------------------------------------- lists

TEST_F(EntityParticle, DeleteAllEmptiesBothLists) {
  CreatePointGenerator("a.png");
  // The collider is both attached to the generator and held in the global list; it still counts
  // once, and with the fire makes two.
  CreateInstancedGenerator("b.png")->AddAffector(CreateAffector("collider"));
  CreateAffector("fire");
  EXPECT_EQ(Generators().size(), 2u);
  EXPECT_EQ(Affectors().size(), 2u);
  EXPECT_TRUE(DeleteAll());
  EXPECT_TRUE(Generators().empty());
  EXPECT_TRUE(Affectors().empty());

  // The application's teardown deletes them too, nodes the generators
  // stand on included (generators go first).
  POINTGENERATOR* generator = CreatePointGenerator("c.png");
  generator->SetNode(NODE::Create());
  generator->Update();
  CreateAffector("airpressure");
  QUORL::APPLICATION::DestroyAll();
  EXPECT_TRUE(Generators().empty());
  EXPECT_TRUE(Affectors().empty());
  EXPECT_EQ(NODE::GetRegistryCount(), 0);
}

// ---------------------------------------------------------------- affectors

TEST_F(EntityAffector, CreateAffectorKnowsExactlyFourNames) {
  const char* unknown[] = {"Fire", "AIRPRESSURE", "Collider", "attractor ", "", "wind"};
  // Names must match exactly, including case and trailing spaces. A refused name returns null and
  // adds nothing to the list.
  for (const char* name : unknown) EXPECT_EQ(CreateAffector(name), nullptr) << name;
  EXPECT_TRUE(Affectors().empty());

  AFFECTOR* fire = CreateAffector("fire");
  AFFECTOR* attractor = CreateAffector("attractor");
  AFFECTOR* air = CreateAffector("airpressure");
  AFFECTOR* collider = CreateAffector("collider");
  EXPECT_NE(dynamic_cast<Fire*>(fire), nullptr);
  EXPECT_NE(dynamic_cast<Attractor*>(attractor), nullptr);
  EXPECT_NE(dynamic_cast<AirPressure*>(air), nullptr);
  EXPECT_NE(dynamic_cast<Collider*>(collider), nullptr);
  EXPECT_EQ(Affectors().size(), 4u);
  EXPECT_EQ(fire->force[1], 0.01f);
  EXPECT_EQ(air->force[1], 0.01f);
  EXPECT_EQ(attractor->force[0], 1.0f);
  EXPECT_EQ(collider->force[1], 0.0f);
  EXPECT_EQ(attractor->GetNode(), nullptr);
}

TEST_F(EntityAffector, AirPressureAddsItsForceOncePerUpdate) {
  POINTGENERATOR generator;
  generator.SetRate(0.0f);
  AFFECTOR* air = CreateAffector("airpressure");
  generator.AddAffector(air);
  // Adding links both ways: the generator lists the affector, and the affector points back to its
  // generator.
  EXPECT_EQ(air->generator, &generator);
  ASSERT_EQ(generator.GetAffectors().size(), 1u);
  generator.Update();
  PARTICLEDATA& record = generator.GetParticles()[0];
  // The life is far above what one second of decay can use up, so the record stays live for all 60
  // updates.
  record.life = 100.0f;
  record.decay = 0.1f;
  for (int frame = 0; frame < 60; frame++) {
    fakeNow += FrameStep(frame);
    generator.Update();
  }
  // 60 x 0.01 = 0.6. The force is added whole at each update, not scaled by elapsed time, so steps
  // of 16 and 17 ms count the same.
  EXPECT_NEAR(generator.GetParticles()[0].velocity[1], 0.6f, 1e-4f);
  // Dead records are left alone.
  EXPECT_EQ(generator.GetParticles()[1].velocity[1], 0.0f);
}

TEST_F(EntityAffector, AttractorPullsByTheInverseDistance) {
  Attractor attractor;
  PARTICLEDATA record;
  attractor.Apply(record);  // no node: nothing
  EXPECT_EQ(record.velocity[0], 0.0f);

  NODE* target = NODE::Create();
  target->SetPosition(2, 0, 0);
  attractor.SetTarget(target);
  attractor.Apply(record);
  // The offset of 2 is divided by the squared distance 4, giving 0.5, which is one over the
  // distance.
  EXPECT_NEAR(record.velocity[0], 0.5f, 1e-6f);  // d / 4
  EXPECT_EQ(record.velocity[1], 0.0f);
}

TEST_F(EntityAffector, FireColoursByLife) {
  Fire fire;
  // These lives are the ends of the colour bands, where the result is exact and can be compared
  // without a tolerance.
  const struct {
    float life, r, g, b;
  } exact[] = {
      {0.75f, 1.0f, 220.0f / 255.0f, 0.0f},
      {0.5f, 1.0f, 40.0f / 255.0f, 0.0f},
      {0.25f, 180.0f / 255.0f, 180.0f / 255.0f, 180.0f / 255.0f},
      {1.0f, 1.0f, 220.0f / 255.0f, 100.0f / 255.0f},
  };
  for (const auto& c : exact) {
    PARTICLEDATA record;
    record.life = c.life;
    fire.Apply(record);
    EXPECT_EQ(record.color[0], c.r) << c.life;
    EXPECT_EQ(record.color[1], c.g) << c.life;
    EXPECT_EQ(record.color[2], c.b) << c.life;
  }
  PARTICLEDATA record;
  fire.Apply(record);
  EXPECT_FLOAT_EQ(record.color[0], 50.0f / 255.0f);
  EXPECT_FLOAT_EQ(record.color[2], 50.0f / 255.0f);
  // Above 1 the first band runs on: no clamping.
  record.life = 1.25f;
  // Blue rises from 0 at life 0.75 to 100 at 1.0, so the same slope reaches 200 at 1.25.
  fire.Apply(record);
  EXPECT_FLOAT_EQ(record.color[2], 200.0f / 255.0f);
  EXPECT_EQ(record.velocity[1], 0.0f);  // its force is not applied
}

TEST_F(EntityAffector, ColliderKillsOnObjectsOfItsMask) {
  SCENE scene;
  auto addBox = [&](float x, int32_t mask) {
    auto* object = new OBJECT();
    object->bounds.minX = x - 1, object->bounds.maxX = x + 1;
    object->bounds.minY = object->bounds.minZ = -1;
    object->bounds.maxY = object->bounds.maxZ = 1;
    object->pickMask = mask;
    // No scene update runs in this test, so the node's matrix is brought up to date by hand.
    object->GetRootNode()->UpdateLocalMatrix();
    scene.GetObjects().push_back(object);
  };
  addBox(0, 1);     // handle 1
  addBox(0, 2);     // handle 2: another mask
  addBox(0.5f, 1);  // handle 3

  // The path runs from x = -5 to 5, and both ends lie outside the boxes. Only a test of the whole
  // segment between previous and position finds a hit.
  auto crossing = [] {
    PARTICLEDATA record;
    record.life = 1.0f;
    record.previous[0] = -5;
    record.position[0] = 5;
    return record;
  };

  Collider collider;
  PARTICLEDATA record = crossing();
  collider.Apply(record);  // no scene
  EXPECT_EQ(record.life, 1.0f);

  collider.SetScene(&scene);
  collider.Apply(record);  // mask 0
  EXPECT_EQ(record.life, 1.0f);
  EXPECT_FALSE(collider.HasCollided());

  // Mask 1 matches the first and third boxes and skips the second. The path enters the first box
  // at x = -1, before the third at -0.5, yet the later one in the list is reported.
  collider.SetMask(1);
  collider.Apply(record);
  EXPECT_EQ(record.life, 0.0f);
  EXPECT_EQ(record.hitObject, 3u);  // the later of the two
  // Handles count from 1, so handle 3 is element 2 of the list, and 0 is left to mean no hit.
  EXPECT_EQ(collider.GetHitObject(record), scene.GetObjects()[2]);
  EXPECT_TRUE(collider.HasCollided());

  PARTICLEDATA miss = crossing();
  // At y = 4 the path passes above the boxes, which end at y = 1.
  miss.previous[1] = miss.position[1] = 4;
  // The collided flag stays set from the previous hit until BeginFrame clears it; without this
  // call the check below would still see true.
  collider.BeginFrame();
  collider.Apply(miss);
  EXPECT_FALSE(collider.HasCollided());
  EXPECT_EQ(miss.life, 1.0f);
  EXPECT_EQ(collider.GetHitObject(miss), nullptr);
}

}  // namespace
