// Particle generators and affectors without GL: the shared emission clock,
// spawning, ageing, slot reuse, frame grids and the affector kinds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPPARTICLE.h"
#include "RANDOM.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

// Stands in for the real clock, in milliseconds. The tests move it by hand, so how many particles
// come due depends on these numbers and not on how fast the test runs.
int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

class ParticleTest : public ::testing::Test {
 protected:
  // Each test starts from the same clock value and random seed, so the random part of a spawn's
  // velocity repeats from run to run. The graphics folder is created but left empty, so no image
  // file exists behind the texture names used below.
  void SetUp() override {
    root = MakeTempFolder("quorlparticle");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
    fakeNow = 1000;
    GRPPARTICLE::SetClock(FakeClock);
    RandomSetSeed(28);
  }
  // The clock hook, the material library and the resource folders outlive a single test, so they
  // are put back here. Without that, the next test would start with this one's clock and a base
  // folder that has been deleted.
  void TearDown() override {
    GRPPARTICLE::SetClock(nullptr);
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
  }

  // Takes the clock's first reading, then moves it on so the next update
  // spawns exactly one particle and later ones (with the clock held) none.
  static void ArmOneSpawn(GRPPARTICLE::GENERATOR& generator) {
    generator.Update();
    // At rate 1 a particle is due per 100 ms, so 101 ms brings the accumulator to 1.01, just past
    // the threshold of 1. The spawn takes 1 off, and the remaining 0.01 is far too little for a
    // second one while the clock stands still.
    fakeNow += 101;
  }

  // Counts slots with life above zero, the same condition that marks a slot as taken. This is a
  // lower bar than the one for drawing, which needs life above 0.001.
  static int LiveCount(GRPPARTICLE::GENERATOR& generator) {
    int live = 0;
    for (const GRPPARTICLE::PARTICLE& p : generator.GetParticles()) live += p.life > 0.0f;
    return live;
  }

  std::string root;
};

}  // namespace

TEST_F(ParticleTest, ConstructorsSetTheDefaults) {
  GRPPARTICLE::GENERATOR plain;
  EXPECT_EQ(plain.GetTextureName(), "particle.png");
  EXPECT_EQ(plain.GetDrawOrder(), 0);
  EXPECT_EQ(plain.GetSubjectType(), 39);
  EXPECT_FLOAT_EQ(plain.GetEmissionRate(), 1.0f);
  EXPECT_FLOAT_EQ(plain.GetDirection().y, 1.0f);
  EXPECT_FLOAT_EQ(plain.GetMaximumSize(), 32.0f);
  EXPECT_EQ(plain.GetParticleCount(), 50);
  EXPECT_TRUE(plain.IsEnabled());
  // Constructing a generator loads nothing; the flag turns true on the first update.
  EXPECT_FALSE(plain.IsInitialised());

  GRPPARTICLE::GENERATOR named("spark.png");
  EXPECT_EQ(named.GetTextureName(), "spark.png");
  EXPECT_EQ(named.GetDrawOrder(), 2000000);

  // Init runs once, on the first update: texture, slots.
  named.Update();
  EXPECT_TRUE(named.IsInitialised());
  // A texture object is handed out even though spark.png is not in the temporary folder, so a
  // non-null pointer does not mean that an image was found.
  EXPECT_NE(named.GetTexture(), nullptr);
  EXPECT_EQ(named.GetParticles().size(), 50u);
}

// A spawn is noticed as a rise in the live count, so a death in the same update would hide it.
// Spawns come about six frames apart and a particle lasts about 200 updates, which is no multiple
// of six, so the two fall on different frames. Roughly 34 particles live at once, so the 50 slots
// never fill up and no live one gets replaced.
TEST_F(ParticleTest, RateOneAtSixtyFramesSpawnsEveryHundredMilliseconds) {
  GRPPARTICLE::GENERATOR generator;
  std::vector<int64_t> spawnTimes;
  int live = 0;
  for (int frame = 0; frame <= 360; frame++) {
    // The integer division makes frames of 16 or 17 ms: 1000, 1016, 1033, 1050 and so on.
    fakeNow = 1000 + int64_t(frame) * 1000 / 60;
    generator.Update();
    const int now = LiveCount(generator);
    if (now > live) spawnTimes.push_back(fakeNow);
    live = now;
  }
  // Six seconds of frames: one particle per 100 ms, each on the first frame
  // after the accumulator passes 1.
  ASSERT_GE(spawnTimes.size(), 59u);
  ASSERT_LE(spawnTimes.size(), 60u);
  for (size_t i = 1; i < spawnTimes.size(); i++) {
    // The limits are 100 ms give or take one frame of 17 ms, as a spawn has to wait for a frame to
    // happen.
    EXPECT_GE(spawnTimes[i] - spawnTimes[i - 1], 83) << i;
    EXPECT_LE(spawnTimes[i] - spawnTimes[i - 1], 117) << i;
  }
}

TEST_F(ParticleTest, AHighRateStillSpawnsOnePerUpdateAndTheAccumulatorIsShared) {
  GRPPARTICLE::GENERATOR first, second;
  first.SetEmission(20.0f, GRPVECTOR(0.0f, 1.0f, 0.0f));
  second.SetEmission(20.0f, GRPVECTOR(0.0f, 1.0f, 0.0f));
  // Takes the clock's first reading, so that the loop's first step of 17 ms counts in full.
  first.Update();
  for (int frame = 1; frame <= 10; frame++) {
    fakeNow += 17;  // 3.4 particles' worth per frame
    // Each frame adds 20 × 17 / 100 = 3.4 and a spawn takes 1 away, so the surplus grows by 2.4 a
    // frame, to about 24 after ten frames. The backlog is kept rather than spawned in a burst.
    first.Update();
    EXPECT_EQ(LiveCount(first), frame);
  }
  // The other generator measures from the first one's last reading: no
  // time has passed, yet the shared accumulator still holds a surplus.
  const double surplus = GRPPARTICLE::GetAccumulator();
  EXPECT_GT(surplus, 1.0);
  second.Update();
  EXPECT_EQ(LiveCount(second), 1);
  // Exactly 1 is missing: the second generator paid for its particle from the surplus the first
  // one built up, and added no time of its own.
  EXPECT_DOUBLE_EQ(GRPPARTICLE::GetAccumulator(), surplus - 1.0);
}

TEST_F(ParticleTest, SpawnsAtTheOriginOrTheNodeWithVelocityAroundTheDirection) {
  GRPPARTICLE::GENERATOR generator;
  generator.SetEmission(1.0f, GRPVECTOR(2.0f, -3.0f, 0.5f));
  generator.Init();
  GRPPARTICLE::PARTICLE particle;
  float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
  for (int i = 0; i < 10000; i++) {
    // A position away from the origin, so that the zeros checked below must have been written by
    // Spawn and cannot be left over.
    particle.position = GRPVECTOR(5.0f, 5.0f, 5.0f);
    generator.Spawn(particle);
    ASSERT_EQ(particle.position.x, 0.0f);
    ASSERT_EQ(particle.position.y, 0.0f);
    ASSERT_EQ(particle.position.z, 0.0f);
    const float v[3] = {particle.velocity.x, particle.velocity.y, particle.velocity.z};
    for (int axis = 0; axis < 3; axis++) {
      low[axis] = std::min(low[axis], v[axis]);
      high[axis] = std::max(high[axis], v[axis]);
    }
  }
  const float base[3] = {2.0f, -3.0f, 0.5f};
  for (int axis = 0; axis < 3; axis++) {
    EXPECT_GE(low[axis], base[axis] - 1.0f) << axis;
    EXPECT_LE(high[axis], base[axis] + 1.0f) << axis;
    // The whole range is used, not a sliver of it.
    EXPECT_LT(low[axis], base[axis] - 0.99f) << axis;
    EXPECT_GT(high[axis], base[axis] + 0.99f) << axis;
  }
  EXPECT_FLOAT_EQ(particle.life, 1.0f);
  // A decay of 0.005 from a life of 1 gives the 200 steps that the fading test counts.
  EXPECT_FLOAT_EQ(particle.decay, 0.005f);

  // Following a node: its world position and emission vector; once the node
  // dies, the origin again.
  GRPNODE* node = new GRPNODE;
  node->SetPosition(3.0f, 4.0f, 5.0f);
  // Brings the node's world position up to date, which is what Spawn reads; setting the position
  // alone is not enough to rely on.
  node->Update();
  generator.AttachTo(node);
  generator.Spawn(particle);
  EXPECT_FLOAT_EQ(particle.position.x, 3.0f);
  EXPECT_FLOAT_EQ(particle.position.y, 4.0f);
  EXPECT_FLOAT_EQ(particle.position.z, 5.0f);
  delete node;
  generator.Spawn(particle);
  EXPECT_EQ(particle.position.x, 0.0f);
  EXPECT_EQ(particle.position.z, 0.0f);
}

TEST_F(ParticleTest, AParticleFadesOverTwoHundredStepsAndItsSlotComesFree) {
  GRPPARTICLE::GENERATOR generator;
  generator.SetEmission(1.0f, GRPVECTOR(0.0f, 0.0f, 0.0f));
  ArmOneSpawn(generator);
  // The first of these updates both spawns the particle and ages it once, so life after step n is
  // 1 - 0.005 × n: 0.995 after step 1 and 0.005 after step 199.
  for (int step = 1; step <= 201; step++) {
    generator.Update();
    const GRPPARTICLE::PARTICLE& p = generator.GetParticles()[0];
    if (step == 1) {
      EXPECT_FLOAT_EQ(p.life, 0.995f);
      // Size grows as life fades: (1 - 0.995) × 32 = 0.16 after the first step.
      EXPECT_NEAR(p.size, 0.005f * 32.0f, 1e-5f);
      EXPECT_FLOAT_EQ(p.color.a, p.life);
    }
    // Drawn while life exceeds 0.001: through step 199, not from 200 on.
    if (step == 199) {
      EXPECT_GT(p.life, 0.001f);
    }
    // Subtracting 0.005 as a float 200 times need not land exactly on zero, so step 200 is held to
    // the drawing limit and life at or below zero is asked for one step later.
    if (step == 200) {
      EXPECT_LE(p.life, 0.001f);
    }
    if (step == 201) {
      EXPECT_LE(p.life, 0.0f);
    }
  }
  EXPECT_EQ(LiveCount(generator), 0);
  // Slots 1 to 49 are free as well, yet the slot of the dead particle is the one offered.
  EXPECT_EQ(generator.FindFreeParticle(), 0);
}

TEST_F(ParticleTest, FreeSlotsAreFoundFromTheNextFreeOneAndAFullSetReplacesSlotZero) {
  GRPPARTICLE::GENERATOR generator;
  generator.SetParticleCount(4);
  generator.Init();
  // A reference to the generator's own storage, so the lives written here are what
  // FindFreeParticle sees.
  std::vector<GRPPARTICLE::PARTICLE>& slots = generator.GetParticles();
  ASSERT_EQ(slots.size(), 4u);
  for (int expected : {0, 1, 2, 3}) {
    const int32_t slot = generator.FindFreeParticle();
    EXPECT_EQ(slot, expected);
    // Asking for a slot does not claim it; a life above zero does, so it is set before the next
    // request.
    slots[size_t(slot)].life = 1.0f;
  }
  // Full: slot 0 is handed out again.
  EXPECT_EQ(generator.FindFreeParticle(), 0);
  // Slot 1 freed: found by wrapping round from the next-free slot.
  slots[1].life = 0.0f;
  EXPECT_EQ(generator.FindFreeParticle(), 1);

  GRPPARTICLE::GENERATOR full;
  full.Init();
  // With no decay these particles keep their life through both updates, so the set stays full when
  // the spawn comes due.
  for (GRPPARTICLE::PARTICLE& p : full.GetParticles()) p.life = 0.5f, p.decay = 0.0f;
  full.GetParticles()[0].life = 0.7f;
  ArmOneSpawn(full);
  full.Update();
  // The old particle would still read 0.7. A life of 0.995 means a new one took its place and aged
  // once, while the count stays at 50.
  EXPECT_FLOAT_EQ(full.GetParticles()[0].life, 0.995f);
  EXPECT_EQ(LiveCount(full), 50);
}

TEST_F(ParticleTest, FrameGridRectanglesAndTheFrameTheLifePicks) {
  GRPPARTICLE::GENERATOR generator;
  generator.SetFrameGrid(4, 2);
  const std::vector<GRPPARTICLE::FRAMERECT>& grid = generator.GetFrameGrid();
  ASSERT_EQ(grid.size(), 8u);
  for (size_t i = 0; i < grid.size(); i++) {
    // Cells run row by row: cell 6 is column 2 of row 1, so u is 0.5 and v is 0.5.
    EXPECT_FLOAT_EQ(grid[i].u, float(i % 4) * 0.25f) << i;
    EXPECT_FLOAT_EQ(grid[i].v, float(i / 4) * 0.5f) << i;
    EXPECT_FLOAT_EQ(grid[i].width, 0.25f);
    EXPECT_FLOAT_EQ(grid[i].height, 0.5f);
  }
  struct {
    float lifeBeforeAge;
    int frame;
  } cases[] = {{1.0f, 7}, {0.105f, 0}, {0.005f, 0}};
  for (const auto& c : cases) {
    GRPPARTICLE::PARTICLE particle;
    particle.life = c.lifeBeforeAge;
    particle.decay = 0.005f;
    generator.Age(particle);
    EXPECT_EQ(particle.frame, c.frame) << c.lifeBeforeAge;
  }
}

TEST_F(ParticleTest, AffectorsByNameAndWhatEachDoes) {
  // The affector list is global, so sizes are compared with this starting value rather than with
  // zero.
  const size_t listed = GRPPARTICLE::Affectors().GetSize();
  // Names match exactly, including case. An unknown, empty or null name yields null and lists
  // nothing.
  for (const char* unknown : {"Fire", "FIRE", "smoke", ""}) EXPECT_EQ(GRPPARTICLE::CreateAffector(unknown), nullptr);
  EXPECT_EQ(GRPPARTICLE::CreateAffector(nullptr), nullptr);
  EXPECT_EQ(GRPPARTICLE::Affectors().GetSize(), listed);

  GRPPARTICLE::AFFECTOR* fire = GRPPARTICLE::CreateAffector("fire");
  GRPPARTICLE::AFFECTOR* attractor = GRPPARTICLE::CreateAffector("attractor");
  GRPPARTICLE::AFFECTOR* air = GRPPARTICLE::CreateAffector("airpressure");
  ASSERT_NE(dynamic_cast<GRPPARTICLE::Fire*>(fire), nullptr);
  ASSERT_NE(dynamic_cast<GRPPARTICLE::Attractor*>(attractor), nullptr);
  ASSERT_NE(dynamic_cast<GRPPARTICLE::AirPressure*>(air), nullptr);
  EXPECT_EQ(GRPPARTICLE::Affectors().GetSize(), listed + 3);
  EXPECT_EQ(fire->GetSubjectType(), 16);

  GRPPARTICLE::PARTICLE particle;
  particle.life = 0.5f;
  particle.velocity = GRPVECTOR(1.0f, 2.0f, 3.0f);
  fire->Apply(particle);
  // Red runs from 0.7 at full life to 1 at the end: 0.5 × 0.7 + 0.5 = 0.85. Alpha is the life
  // itself.
  EXPECT_FLOAT_EQ(particle.color.r, 0.85f);
  EXPECT_FLOAT_EQ(particle.color.g, 0.65f);
  EXPECT_FLOAT_EQ(particle.color.b, 0.6f);
  EXPECT_FLOAT_EQ(particle.color.a, 0.5f);
  EXPECT_FLOAT_EQ(particle.velocity.z, 3.0f);

  air->Apply(particle);
  EXPECT_FLOAT_EQ(particle.velocity.z, 3.01f);

  // Without a node the attractor leaves the particle alone.
  attractor->Apply(particle);
  EXPECT_FLOAT_EQ(particle.velocity.x, 1.0f);
  EXPECT_FLOAT_EQ(particle.velocity.y, 2.0f);
  EXPECT_FLOAT_EQ(particle.velocity.z, 3.01f);
  // With one it pulls by strength / (|d|² + 0.000001) × d: here d = (2, 0, 0).
  GRPNODE node;
  node.SetPosition(2.0f, 0.0f, 0.0f);
  node.Update();
  attractor->AttachTo(&node);
  particle.position = GRPVECTOR(0.0f, 0.0f, 0.0f);
  attractor->Apply(particle);
  // The pull is 2 / 4.000001, about 0.5, so x goes from 1 to about 1.5. The tiny addend keeps the
  // division defined when particle and node coincide.
  EXPECT_NEAR(particle.velocity.x, 1.0f + 2.0f / 4.000001f, 1e-6f);
  EXPECT_FLOAT_EQ(particle.velocity.y, 2.0f);
  attractor->Detach();

  // A generator applies its affectors after ageing every live particle.
  GRPPARTICLE::GENERATOR generator;
  generator.SetEmission(1.0f, GRPVECTOR(0.0f, 0.0f, 0.0f));
  generator.AddAffector(fire);
  ArmOneSpawn(generator);
  generator.Update();
  // Gives 0.7015, from the aged life of 0.995. Applied before ageing, the affector would have seen
  // a life of 1 and given 0.7.
  EXPECT_FLOAT_EQ(generator.GetParticles()[0].color.r, 0.995f * 0.7f + 0.005f);

  // Destroyed affectors leave the global list.
  delete fire;
  delete attractor;
  delete air;
  EXPECT_EQ(GRPPARTICLE::Affectors().GetSize(), listed);
}

TEST_F(ParticleTest, CreateGeneratorListsItUntilItIsDestroyed) {
  const size_t listed = GRPPARTICLE::Generators().GetSize();
  GRPPARTICLE::GENERATOR* generator = GRPPARTICLE::CreateGenerator("smoke.png");
  EXPECT_EQ(generator->GetTextureName(), "smoke.png");
  EXPECT_EQ(generator->GetDrawOrder(), 2000000);
  EXPECT_EQ(GRPPARTICLE::Generators().GetSize(), listed + 1);
  delete generator;
  EXPECT_EQ(GRPPARTICLE::Generators().GetSize(), listed);
}

TEST_F(ParticleTest, ADisabledGeneratorNeitherAgesNorSpawns) {
  GRPPARTICLE::GENERATOR generator;
  ArmOneSpawn(generator);
  generator.Update();
  ASSERT_EQ(LiveCount(generator), 1);
  const float life = generator.GetParticles()[0].life;
  generator.SetEnabled(false);
  // Enough time for five particles at rate 1, so an unchanged count comes from the generator being
  // disabled and not from a lack of time.
  fakeNow += 500;
  generator.Update();
  EXPECT_EQ(LiveCount(generator), 1);
  EXPECT_FLOAT_EQ(generator.GetParticles()[0].life, life);
}

TEST_F(ParticleTest, EachUpdateMakesOneBubblePassByDepth) {
  GRPPARTICLE::GENERATOR generator;
  generator.SetParticleCount(4);
  generator.Init();
  std::vector<GRPPARTICLE::PARTICLE>& slots = generator.GetParticles();
  // Sorted the wrong way round, so that one pass cannot finish the job and the test can tell a
  // single pass from a full sort.
  const float depths[4] = {5.0f, 3.0f, 1.0f, 0.0f};
  for (size_t i = 0; i < 4; i++) {
    slots[i].life = 0.5f;
    slots[i].depth = depths[i];
  }
  slots[3].life = 0.0f;  // free: never moved up past a live one by its own depth
  // Neighbours are swapped from the front when the first is deeper: 5 3 1 0 becomes 3 5 1 0, then
  // 3 1 5 0, then 3 1 0 5. The next update makes it 1 0 3 5, so a set may take several frames to
  // get in order.
  generator.Update();
  EXPECT_FLOAT_EQ(slots[0].depth, 3.0f);
  EXPECT_FLOAT_EQ(slots[1].depth, 1.0f);
  EXPECT_FLOAT_EQ(slots[2].depth, 0.0f);
  EXPECT_FLOAT_EQ(slots[3].depth, 5.0f);
  generator.Update();
  EXPECT_FLOAT_EQ(slots[0].depth, 1.0f);
  EXPECT_FLOAT_EQ(slots[1].depth, 0.0f);
}
