// The OpenAL back end heard through OpenAL Soft's wave writer: each test
// plays, runs the update until nothing plays, closes the device (which
// completes the file) and measures what was written.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "../platform/temp_folder.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "SNDOPENAL.h"
#include "WaveCapture.h"
#include "platform/windows/SNDWINDOWSFACTORY.h"
#include "sound_fixtures.h"

namespace {

// The rate of the written file, which Heard checks; dividing a span's length in frames by it gives
// seconds.
constexpr double Rate = 44100.0;

// The platform's sound factory with sound on, and its back end.
class OpenALSound : public SoundOn {
 protected:
  // A failed ASSERT here leaves SetUp early and gtest then skips the test body, so the tests can
  // use these pointers without checking them again.
  void SetUp() override {
    SoundOn::SetUp();
    // The tests add files by bare name, so the base folder has to be in place before the first of
    // them is looked up.
    RESOURCEFOLDERS::Instance()->SetBase(RESOURCEFOLDERS::PathDirectory(QUORL_SOUND_FIXTURES));
    sound = dynamic_cast<SNDWINDOWSFACTORY*>(QUORL::FACTORY::Instance()->GetSoundFactory());
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->IsInitialised());
    backend = sound->GetBackend();
    ASSERT_NE(backend, nullptr);
    // The back end has made its context current by now, so the device is found through OpenAL
    // itself.
    device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    // The device clock is an extension of OpenAL Soft, so its function has to be looked up at run
    // time.
    deviceClock = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    ASSERT_NE(deviceClock, nullptr) << "OpenAL Soft's device clock";
  }
  void TearDown() override {
    // Drops the folder singleton so that the base set here, or replaced by a test, does not carry
    // over to the next one.
    RESOURCEFOLDERS::Destroy();
    SoundOn::TearDown();
  }

  // The seconds the device has mixed: what the file holds. The mixer runs
  // behind the wall clock by however long the machine keeps it waiting, so
  // lengths and gaps are timed by this clock, never by the wall clock.
  double DeviceSeconds() {
    ALCint64SOFT nanoseconds = 0;
    // The 1 is the number of 64-bit values to write, not a size in bytes. A reading of
    // 1,200,000,000 becomes 1.2 seconds.
    deviceClock(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return static_cast<double>(nanoseconds) / 1e9;
  }

  // The waits below end when the device gets there; the minute of wall time
  // only guards against a device that stalls.
  static std::chrono::steady_clock::time_point Guard() {
    // Each wait calls this once as it begins and so gets a full minute of its own; the steady
    // clock does not jump when the system time is changed.
    return std::chrono::steady_clock::now() + std::chrono::minutes(1);
  }

  // A stream starts once its feeding thread has queued enough.
  bool WaitUntilPlaying() {
    // Runs no update of its own: a file stream is fed by the back end's thread, so polling is
    // enough.
    for (const auto end = Guard(); std::chrono::steady_clock::now() < end;) {
      if (sound->IsAnyPlaying()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Runs the update until nothing plays.
  bool PlayOut() {
    // A paused or looping sound counts as playing, so it has to be resumed or stopped first;
    // otherwise this waits out the minute and returns false.
    for (const auto end = Guard(); std::chrono::steady_clock::now() < end;) {
      sound->Update();
      if (!sound->IsAnyPlaying()) {
        // The sound may have ended after the update above, so one more update runs to free its
        // source. Tests that look at a source after PlayOut rely on this.
        sound->Update();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Runs the update while the device mixes the given seconds.
  void Run(double seconds) {
    // Gives no sign when the guard ends the wait; a stalled device shows up only in what the test
    // measures afterwards.
    const double until = DeviceSeconds() + seconds;
    for (const auto end = Guard(); DeviceSeconds() < until && std::chrono::steady_clock::now() < end;) {
      sound->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Closes the device and reads what it wrote.
  WaveSamples Heard() {
    // Destroying the factory closes the device and completes the file, so it must come before the
    // read. Take every device time before calling this: the device behind DeviceSeconds is gone
    // afterwards.
    QUORL::FACTORY::Destroy();
    sound = nullptr;
    backend = nullptr;
    WaveSamples wave;
    EXPECT_TRUE(capture.Read(wave));
    EXPECT_EQ(wave.rate, 44100);
    EXPECT_EQ(wave.channels, 2);
    return wave;
  }

  // Asks OpenAL for the gain in force on the source instead of trusting the engine's own record.
  // The starting value of -1 is no valid gain, so a failed query cannot pass for a real one.
  static float Gain(SNDINSTANCE* instance) {
    ALfloat gain = -1.0f;
    alGetSourcef(static_cast<SNDOPENALSOURCE*>(instance->GetSource())->GetName(), AL_GAIN, &gain);
    return gain;
  }

  WaveCapture& capture = WaveCapture::Instance();  // first: set before Init
  SNDWINDOWSFACTORY* sound = nullptr;
  SNDOPENAL* backend = nullptr;
  ALCdevice* device = nullptr;
  LPALCGETINTEGER64VSOFT deviceClock = nullptr;
};

TEST_F(OpenALSound, InitGivesTheDefaultPoolAndFullMaster) {
  EXPECT_EQ(backend->GetSourceCount(), 256);
  EXPECT_FLOAT_EQ(backend->GetMasterVolume(), 1.0f);
}

TEST_F(OpenALSound, ASoundIsHeardForItsLengthAtItsPitchInBothChannels) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  // Counts samples per channel: 22,050 at 44,100 Hz is the half second heard below, where counting
  // both channels would give 44,100.
  EXPECT_EQ(element->GetSamples(), 22050);
  ASSERT_NE(backend->PlaySound(element), nullptr);
  ASSERT_TRUE(PlayOut());
  const WaveSamples wave = Heard();
  for (int channel = 0; channel < 2; ++channel) {
    const WaveSpan span = NonSilentSpan(wave, channel);
    EXPECT_NEAR(span.Length() / Rate, 0.50, 0.03) << channel;
    // Two percent of 440 Hz allows 431.2 to 448.8 Hz, wide enough for counting crossings and far
    // too narrow for a wrong sample rate.
    EXPECT_NEAR(ZeroCrossingFrequency(wave, channel, span), 440.0, 440.0 * 0.02) << channel;
  }
}

TEST_F(OpenALSound, GainIsElementVolumeTimesMaster) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  SNDINSTANCE* full = backend->PlaySound(element);
  ASSERT_NE(full, nullptr);
  EXPECT_FLOAT_EQ(Gain(full), 1.0f);
  ASSERT_TRUE(PlayOut());
  // Without this silence the two plays could run together and the file would not split into two
  // spans.
  Run(0.2);  // a silent gap between the two plays

  // Both volumes are set before the second play, so it has to start at 0.5 x 0.8 = 0.4.
  backend->SetMasterVolume(0.5f);
  element->SetVolume(0.8f);
  SNDINSTANCE* quiet = backend->PlaySound(element);
  ASSERT_NE(quiet, nullptr);
  EXPECT_FLOAT_EQ(Gain(quiet), 0.4f);
  ASSERT_TRUE(PlayOut());

  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  // RMS grows in proportion to gain, so the ratio of the two plays gives 0.4 / 1.0 however loud
  // the fixture itself is.
  EXPECT_NEAR(Rms(wave, 0, spans[1]) / Rms(wave, 0, spans[0]), 0.40, 0.02);
}

TEST_F(OpenALSound, MasterVolumeOverwritesEveryGain) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  element->SetVolume(0.5f);
  SNDINSTANCE* instance = backend->PlaySound(element);
  ASSERT_NE(instance, nullptr);
  backend->SetMasterVolume(0.3f);
  EXPECT_FLOAT_EQ(Gain(instance), 0.3f);
  EXPECT_FLOAT_EQ(backend->GetMasterVolume(), 0.3f);
}

TEST_F(OpenALSound, BuffersKeepTheFileChannelsAndPlayingSettersApplyAtOnce) {
  const struct {
    const char* name;
    ALint channels;
  } files[] = {{"mono.mp3", 1}, {"stereo.ogg", 2}, {"plain.wav", 2}};
  for (const auto& file : files) {
    auto* element = static_cast<SNDOPENALELEMENT*>(backend->AddFile(file.name, false));
    ASSERT_NE(element, nullptr) << file.name;
    ALint channels = 0;
    // Reads the channel count back from OpenAL's buffer, which shows that loading neither mixed
    // stereo down nor doubled mono.
    alGetBufferi(element->GetBuffer()->GetName(), AL_CHANNELS, &channels);
    EXPECT_EQ(channels, file.channels) << file.name;
  }
  backend->SetMasterVolume(0.5f);
  SNDELEMENT* element = backend->GetFile("stereo.ogg", false);
  SNDINSTANCE* instance = backend->PlaySound(element);
  ASSERT_NE(instance, nullptr);
  // Both setters come after the play and must reach the running instance. The element's setter
  // does include the master: 0.6 x 0.5 = 0.3, while GetVolume still reports the plain 0.6.
  element->SetVolume(0.6f);
  element->SetPitch(1.5f);
  EXPECT_FLOAT_EQ(Gain(instance), 0.3f);
  EXPECT_FLOAT_EQ(instance->GetPitch(), 1.5f);
  EXPECT_FLOAT_EQ(instance->GetVolume(), 0.6f);
  backend->StopElement(element);
  backend->Update();
  EXPECT_FALSE(backend->IsAnyPlaying());
}

TEST_F(OpenALSound, ALoopingSoundPlaysUntilStopped) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  element->SetLoop(true);
  // Taken before the play, so the small delay until the sound starts counts as played time; the
  // tolerance of 0.05 seconds below has to cover it.
  const double start = DeviceSeconds();
  ASSERT_NE(backend->PlaySound(element), nullptr);
  // The file lasts half a second, so 1.2 seconds of device time takes it past its end twice.
  Run(1.2);
  EXPECT_TRUE(backend->IsAnyPlaying());
  backend->StopElement(element);
  // Read right after the stop, since PlayOut lets the device mix further silence.
  const double played = DeviceSeconds() - start;
  ASSERT_TRUE(PlayOut());
  const WaveSpan span = NonSilentSpan(Heard(), 0);
  EXPECT_GT(span.Length() / Rate, 1.0);
  EXPECT_NEAR(span.Length() / Rate, played, 0.05);
}

TEST_F(OpenALSound, APausedSoundSurvivesTheUpdateAndResumes) {
  SNDELEMENT* element = backend->AddFile("stereo.ogg", false);
  ASSERT_NE(element, nullptr);
  SNDINSTANCE* instance = backend->PlaySound(element);
  ASSERT_NE(instance, nullptr);
  Run(0.2);
  EXPECT_EQ(backend->PauseElement(element), instance);
  // These updates free the sources of sounds that have ended; a paused one must keep its source
  // and element or it could not resume.
  Run(0.3);
  EXPECT_TRUE(instance->IsActive());
  EXPECT_EQ(instance->GetSource()->GetElement(), element);
  EXPECT_TRUE(backend->IsAnyPlaying());
  instance->Play();
  ASSERT_TRUE(PlayOut());

  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  // Together the two pieces make up the half second once. A resume that began again from the start
  // would give about 0.2 + 0.5 = 0.7 seconds.
  EXPECT_NEAR((spans[0].Length() + spans[1].Length()) / Rate, 0.50, 0.03);
}

TEST_F(OpenALSound, AFullPoolRefusesUntilASourceIsFreed) {
  SNDELEMENT* longSound = backend->AddFile("long.ogg", false);
  SNDELEMENT* shortSound = backend->AddFile("mono.mp3", false);
  ASSERT_NE(longSound, nullptr);
  ASSERT_NE(shortSound, nullptr);
  // 255 long sounds and one short one fill the pool of 256, so the first source to come free is
  // the short sound's.
  for (int i = 0; i < backend->GetSourceCount() - 1; ++i) {
    ASSERT_NE(backend->PlaySound(longSound), nullptr) << i;
  }
  ASSERT_NE(backend->PlaySound(shortSound), nullptr);
  {
    // The capture covers only this one refused play; the retries below may be refused as well, and
    // their messages would spoil the exact comparison.
    LogCapture log;
    EXPECT_EQ(backend->PlaySound(longSound), nullptr);
    EXPECT_EQ(log.TextsFrom("SNDOPENAL::PlaySound"), std::vector<std::string>{"No available Source : long.ogg"});
  }
  SNDINSTANCE* later = nullptr;
  // Each round updates first, which frees the short sound's source once it has ended, and then
  // tries again. A refusal just leads to the next round.
  for (const auto end = Guard(); !later && std::chrono::steady_clock::now() < end;) {
    backend->Update();
    later = backend->PlaySound(longSound);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(later, nullptr);
  backend->StopAll();
}

TEST_F(OpenALSound, ANameLoadsOnceAndARemovedElementStaysUsable) {
  SNDELEMENT* first = backend->AddFile("mono.mp3", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(backend->AddFile(std::string("mono.mp3"), false), first);
  EXPECT_EQ(backend->GetFile("mono.mp3", false), first);
  // Names are compared with their case, so another spelling is another name.
  EXPECT_EQ(backend->GetFile("MONO.MP3", false), nullptr);

  EXPECT_TRUE(backend->RemoveFile(first));
  backend->Update();
  EXPECT_EQ(backend->GetFile("mono.mp3", false), nullptr);
  // The removed element is gone from the lookup but can still be played through the pointer.
  EXPECT_NE(backend->PlaySound(first), nullptr);
  SNDELEMENT* again = backend->AddFile("mono.mp3", false);
  ASSERT_NE(again, nullptr);
  // The first element still exists at this point, so its address cannot have been reused and a
  // different pointer proves a new load.
  EXPECT_NE(again, first);
  ASSERT_TRUE(PlayOut());
}

TEST_F(OpenALSound, ABadFileIsNamedAndGivesNothing) {
  LogCapture log;
  // This file exists but cannot be decoded, while the next one does not exist; each gives null and
  // one log line.
  EXPECT_EQ(backend->AddFile("x.mp3", false), nullptr);
  EXPECT_EQ(backend->AddFile("missing.ogg", false), nullptr);
  const std::vector<std::string> lines = log.TextsFrom("SNDOPENAL::AddFile");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Couldn't load " + SoundFixture("x.mp3"));
  EXPECT_EQ(backend->PlaySound(nullptr), nullptr);
}

TEST_F(OpenALSound, ThreadsAddingTheSameNamesShareOneElementEach) {
  const char* names[] = {"mono.mp3", "stereo.ogg", "plain.wav", "paged.ogg", "filedur.nut"};
  // Both threads run this same list, so each name can be requested twice at nearly the same time.
  auto load = [&] {
    for (const char* name : names) {
      backend->AddFile(name, false);
    }
  };
  std::thread a(load);
  std::thread b(load);
  // The main thread looks up, plays and updates while the loaders are still adding, so those calls
  // overlap. GetFile answers null until the name has been added.
  for (int i = 0; i < 20; ++i) {
    if (SNDELEMENT* element = backend->GetFile("mono.mp3", false)) {
      backend->PlaySound(element);
    }
    backend->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Both loaders must be done before the checks, which expect every name to be present.
  a.join();
  b.join();
  for (const char* name : names) {
    SNDELEMENT* element = backend->GetFile(name, false);
    ASSERT_NE(element, nullptr) << name;
    // Adding the name once more returns the element already listed, so whichever thread came
    // second did not replace it.
    EXPECT_EQ(backend->AddFile(name, false), element) << name;
    EXPECT_TRUE(backend->RemoveFile(element));
  }
  backend->Update();
  for (const char* name : names) {
    EXPECT_EQ(backend->GetFile(name, false), nullptr) << name;
  }
}

// 16-bit samples of a 440 Hz tone at half scale, interleaved over the channels.
std::vector<int16_t> Tone(int channels, int rate, double seconds) {
  const int frames = static_cast<int>(rate * seconds);
  // Widening before the multiplication keeps the sample count from overflowing an int.
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (int frame = 0; frame < frames; ++frame) {
    // Every channel of a frame gets the same value, so stereo differs from mono only in the number
    // of samples.
    const auto value = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * 440.0 * frame / rate));
    for (int channel = 0; channel < channels; ++channel)
      samples[static_cast<size_t>(frame) * channels + channel] = value;
  }
  return samples;
}

// Streams fed by hand and started: a second of stereo at 44,100 Hz in one
// chunk of 44,100 x 4 bytes, and half a second of mono at 96 kHz in five;
// the length each chunk adds follows from its own format, and the 96 kHz
// stream reaches OpenAL at 96 kHz (heard at the right pitch).
TEST_F(OpenALSound, PushedChunksPlayAtTheirOwnRateAndAddTheirLength) {
  const struct {
    int channels;
    int rate;
    double seconds;
    int chunks;
  } streams[] = {{2, 44100, 1.0, 1}, {1, 96000, 0.5, 5}};
  for (const auto& format : streams) {
    auto* stream = dynamic_cast<SNDSTREAMELEMENT*>(sound->CreateStream());
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsStream());
    stream->SetChannels(format.channels);
    stream->SetRate(format.rate);
    // The stream is played before it has any data, so that the pushed chunks are queued on this
    // instance's source; Start below then sets it going.
    SNDINSTANCE* instance = sound->PlaySound(stream);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->IsOwned());
    const std::vector<int16_t> tone = Tone(format.channels, format.rate, format.seconds);
    // Counts samples over all channels: 88,200 in one chunk for the stereo second, 48,000 / 5 =
    // 9,600 for each mono chunk.
    const size_t chunk = tone.size() / static_cast<size_t>(format.chunks);
    for (size_t at = 0; at < tone.size(); at += chunk) {
      // PushChunk takes its length in bytes: 88,200 x 2 = 176,400 for stereo and 19,200 for each
      // mono chunk. The minimum would shorten a last chunk if the samples did not divide evenly.
      stream->PushChunk(static_cast<int>(std::min(chunk, tone.size() - at) * sizeof(int16_t)), &tone[at]);
    }
    // A chunk's length is its bytes over rate x channels x 2: 176,400 / 176,400 = 1 second, and
    // five times 19,200 / 192,000 = 0.5 seconds.
    EXPECT_NEAR(stream->GetDuration(), format.seconds, 1e-4) << format.rate;
    auto* source = static_cast<SNDOPENALSOURCE*>(instance->GetSource());
    const auto& queued = static_cast<SNDOPENALSTREAMELEMENT*>(stream)->GetQueued();
    ASSERT_FALSE(queued.IsEmpty());
    ALint frequency = 0;
    alGetBufferi(queued.GetFirstElement()->GetName(), AL_FREQUENCY, &frequency);
    EXPECT_EQ(frequency, format.rate);
    // Each pushed chunk becomes one queued buffer.
    EXPECT_EQ(source->GetBuffersQueued(), format.chunks);
    stream->Start();
    ASSERT_TRUE(PlayOut());
    // The source was fetched while the stream was playing; it outlives the stream's use of it, so
    // it can still be asked what it holds.
    EXPECT_EQ(source->GetElement(), nullptr) << "the update freed the stream's source";
    EXPECT_FALSE(source->IsStreaming());
    Run(0.2);
  }
  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_NEAR(spans[i].Length() / Rate, streams[i].seconds, 0.03) << i;
    // Played at 44,100 Hz by mistake, the 96 kHz tone would last about 1.09 seconds and sound at
    // about 202 Hz, so both checks would fail.
    EXPECT_NEAR(ZeroCrossingFrequency(wave, 0, spans[i]), 440.0, 440.0 * 0.02) << i;
  }
}

// With neither channels nor rate set, bytes cannot be turned into seconds, so the duration stays
// exactly zero; an empty chunk is accepted as well.
TEST_F(OpenALSound, AStreamWithoutFormatTakesItsChunksButNoLength) {
  auto* stream = dynamic_cast<SNDSTREAMELEMENT*>(sound->CreateStream());
  ASSERT_NE(stream, nullptr);
  ASSERT_NE(sound->PlaySound(stream), nullptr);
  const std::vector<int16_t> tone = Tone(1, 44100, 0.1);
  stream->PushChunk(static_cast<int>(tone.size() * sizeof(int16_t)), tone.data());
  stream->PushChunk(0, tone.data());
  EXPECT_EQ(stream->GetDuration(), 0.0f);
  // The stream was never started but has been given an instance, so it is stopped before the check
  // that nothing plays.
  sound->StopSound(stream);
  sound->Update();
  EXPECT_FALSE(sound->IsAnyPlaying());
}

// A file opened as a stream is decoded while it plays by the back end's
// update thread, and can be played again from its start.
TEST_F(OpenALSound, AStreamedFileIsFedAndHeardWholeTwice) {
  SNDELEMENT* stream = sound->AddFile("stereo.ogg", true);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->IsStream());
  EXPECT_EQ(sound->AddFile("stereo.ogg", true), stream);
  EXPECT_EQ(sound->GetFile("stereo.ogg", true), stream);
  EXPECT_EQ(sound->GetFile("stereo.ogg", false), nullptr) << "streams and whole sounds are apart";
  for (int play = 0; play < 2; ++play) {
    ASSERT_NE(sound->PlaySound(stream), nullptr) << play;
    EXPECT_TRUE(backend->HasUpdateThread());
    // PlaySound returns before the thread has queued enough to start. Without this wait PlayOut
    // could find nothing playing and return at once, with the stream unheard.
    ASSERT_TRUE(WaitUntilPlaying()) << play;
    ASSERT_TRUE(PlayOut()) << play;
    // Leaves silence between the two plays so that they are measured as two spans.
    Run(0.2);
  }
  EXPECT_TRUE(sound->RemoveFile(stream));
  sound->Update();
  EXPECT_EQ(sound->GetFile("stereo.ogg", true), nullptr);

  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  for (const WaveSpan& span : spans) {
    EXPECT_NEAR(span.Length() / Rate, 0.50, 0.03);
    EXPECT_NEAR(ZeroCrossingFrequency(wave, 0, span), 440.0, 440.0 * 0.02);
  }
}

TEST_F(OpenALSound, AStreamPausesAndStopsOnItsOwnSource) {
  SNDELEMENT* stream = sound->AddFile("long.ogg", true);
  ASSERT_NE(stream, nullptr);
  SNDINSTANCE* instance = sound->PlaySound(stream);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(WaitUntilPlaying());
  // Taken once the stream is running, so the time its thread needs to fill the first buffers is
  // not counted as played.
  const double start = DeviceSeconds();
  Run(0.4);
  EXPECT_EQ(sound->PauseSound(stream), instance);
  const double paused = DeviceSeconds();
  Run(0.3);
  EXPECT_TRUE(sound->IsAnyPlaying()) << "a paused stream keeps its source";
  instance->Play();
  const double resumed = DeviceSeconds();
  Run(0.3);
  sound->StopSound(stream);
  // Total time less the pause: about 0.4 + 0.3 + 0.3 - 0.3 = 0.7 seconds. The real clock readings
  // are used because Run may overshoot.
  const double played = DeviceSeconds() - start - (resumed - paused);
  ASSERT_TRUE(PlayOut());
  // Stopping ends the play but does not remove the stream from the lookup.
  EXPECT_EQ(sound->GetFile("long.ogg", true), stream);

  const WaveSamples wave = Heard();
  const std::vector<WaveSpan> spans = SoundSpans(wave, 0, 4410);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR((spans[0].Length() + spans[1].Length()) / Rate, played, 0.06);
}

// A platform sound factory that counts the sound files it makes: one per
// decode.
class COUNTINGSOUND : public SNDWINDOWSFACTORY {
 public:
  SNDFILE* CreateSoundFile() override {
    // The counter is atomic, so files may also be made from loader threads without losing a count.
    ++made;
    return SNDWINDOWSFACTORY::CreateSoundFile();
  }
  std::atomic<int> made{0};
};

TEST_F(OpenALSound, ANameIsDecodedOnceUntilItIsRemoved) {
  auto* counting = new COUNTINGSOUND;
  // From here on the test works through this factory alone; the fixture's sound and backend
  // pointers belong to the one it replaces.
  QUORL::FACTORY::Instance()->SetSoundFactory(counting);
  ASSERT_TRUE(counting->IsInitialised());
  SNDELEMENT* first = counting->AddFile("mono.mp3", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(counting->AddFile("mono.mp3", false), first);
  EXPECT_EQ(counting->made, 1);
  counting->RemoveFile(first);
  counting->Update();
  // After the removal and an update the name is unknown again, so adding it decodes the file a
  // second time and the count goes to 2.
  EXPECT_NE(counting->AddFile("mono.mp3", false), first);
  EXPECT_EQ(counting->made, 2);
}

// Twenty copies of one sound under twenty names, added by two threads at
// once while the main thread plays whatever is there: one element a name.
TEST_F(OpenALSound, TwoLoadersAddingTwentyNamesMakeTwentyElements) {
  TempFolder base;
  const std::vector<unsigned char> bytes = ReadBytes(SoundFixture("mono.mp3"));
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("copy" + std::to_string(i) + ".mp3");
    // The copies go into the sounds folder under the base, where a bare name passed to AddFile is
    // looked up.
    base.Write("sounds/" + names.back(), std::string(bytes.begin(), bytes.end()));
  }
  // Must happen before the threads start, since they look their names up under this base.
  RESOURCEFOLDERS::Instance()->SetBase(base.path);
  auto load = [&] {
    for (const std::string& name : names) sound->AddFile(name, false);
  };
  std::thread a(load);
  std::thread b(load);
  for (int i = 0; i < 50; ++i) {
    // The lookup may still answer null here and is passed on unchecked, so PlaySound has to accept
    // null.
    sound->PlaySound(sound->GetFile(names[static_cast<size_t>(i) % names.size()], false));
    sound->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  a.join();
  b.join();
  // Forty adds for twenty names must leave twenty elements; a race that loaded a name twice would
  // show as a higher count.
  EXPECT_EQ(backend->GetElementCount(), 20u);
  for (const std::string& name : names) EXPECT_NE(sound->GetFile(name, false), nullptr) << name;
  sound->StopAll();
}

// No device is opened in the parent: OpenAL Soft chooses its driver once per
// process, and the child must choose a driver that does not exist.
class OpenALInitDeathTest : public ::testing::Test {
 protected:
  // Closes whatever device an earlier test left open, so the child process starts without one.
  void SetUp() override { QUORL::FACTORY::Destroy(); }
  void TearDown() override {
    QUORL::FACTORY::Destroy();
    SoundEnabled = false;
  }
};

TEST_F(OpenALInitDeathTest, AMissingDriverLeavesTheFactoryUninitialisedAndSilent) {
  // The block runs in a child process, so its result can only come back as the exit code: 0 when
  // both conditions hold. Inside it the order matters: the driver variable is set after
  // WaveCapture, replacing any value already there, and both it and the log capture must be in
  // place before the sound factory is first requested, because that is when Init runs.
  EXPECT_EXIT(
      {
        WaveCapture::Instance();
        setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
        RESOURCEFOLDERS::Instance()->SetBase(RESOURCEFOLDERS::PathDirectory(QUORL_SOUND_FIXTURES));
        SoundEnabled = true;
        LogCapture log;
        SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory();
        const std::vector<LogLine> lines = log.From("SNDOPENAL::Init");
        // The failure, then once that sound is off; plays say nothing more.
        const bool named = lines.size() == 2 && lines[0].level == 4 &&
                           lines[0].text == "4 Unable to Initialize sound : ALC_INVALID_VALUE" &&
                           lines[1].text == "No sound device: the program runs silent";
        // Still forwarded: the file decodes, but no source plays it.
        const bool silent = !sound->IsInitialised() && sound->PlayByName("mono.mp3") == nullptr &&
                            sound->PlayByName("mono.mp3") == nullptr && sound->GetFile("mono.mp3", false) != nullptr &&
                            log.TextsFrom("SNDOPENAL::PlaySound").empty();
        sound->Update();
        std::exit(named && silent ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
