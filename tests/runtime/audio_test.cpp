// Sound sources, delayed starts, one-shots, the master volume and the sound history.

#include "EngineFixture.h"
#include "platform/audio.h"

#include <gmock/gmock.h>

#include <limits>

namespace scramble::testing {
namespace {

// 0.5 s is 25 frames at the default step; the tests below choose their frame counts around it.
const AudioClip kStep{"step", 0.5f};
const AudioClip kSmoke{"smoke", 2.0f};

class AudioTest : public EngineTest {
 protected:
  // Passing nullopt gives a source without a clip; leaving the argument out gives one with kStep.
  AudioSource& MakeSource(const std::string& name, std::optional<AudioClip> clip = kStep) {
    auto& s = Object::Create(name).AddComponent<AudioSource>();
    s.SetClip(std::move(clip));
    return s;
  }
};

TEST_F(AudioTest, APlayIsRecordedWithItsGameTimeClipAndVolumes) {
  AudioSource& s = MakeSource("plate");
  s.SetVolume(0.5f);
  AudioListener::SetVolume(0.8f);
  Run(10);  // 0.2 s
  s.Play();
  ASSERT_EQ(AudioListener::History().size(), 1u);
  const PlayedSound& p = AudioListener::History().back();
  EXPECT_NEAR(p.time, 0.2, 1e-6);
  EXPECT_EQ(p.clip, "step");
  EXPECT_EQ(p.object, "plate");
  EXPECT_EQ(p.source, &s);
  // The two volumes are recorded side by side, not multiplied into 0.4.
  EXPECT_EQ(p.volume, 0.5f);
  EXPECT_EQ(p.masterVolume, 0.8f);
  EXPECT_FALSE(p.oneShot);
}

TEST_F(AudioTest, AClipSoundsForItsLengthUnlessItLoops) {
  AudioSource& s = MakeSource("plate");
  s.Play();
  Run(20);  // 0.4 s of 0.5
  EXPECT_TRUE(s.isPlaying());
  // 30 frames in all, 0.6 s, past the clip's 0.5 s.
  Run(10);
  EXPECT_FALSE(s.isPlaying());
  s.loop = true;
  s.Play();
  // 2 s, four times the clip's length, so only looping can keep it playing.
  Run(100);
  EXPECT_TRUE(s.isPlaying());
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, ADelayedStartIsRecordedAtTheRequestedMomentAndNotBefore) {
  AudioSource& s = MakeSource("win");
  s.PlayDelayed(0.2f);
  EXPECT_TRUE(s.isScheduled());
  Run(3, 0.05f);  // 0.15 s
  EXPECT_TRUE(AudioListener::History().empty());
  EXPECT_FALSE(s.isPlaying());
  Run(2, 0.03f);  // 0.21 s: the start fell inside this frame
  ASSERT_EQ(AudioListener::History().size(), 1u);
  // The recorded time is the moment asked for, 0.2 s, not the end of the frame that reached it,
  // 0.21 s.
  EXPECT_NEAR(AudioListener::History()[0].time, 0.2, 1e-6);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_FALSE(s.isScheduled());
}

TEST_F(AudioTest, HidingASourceCancelsItsDelayedStartAndShowingItAgainCanScheduleAnew) {
  // A component that plays its source 0.2 s after each showing.
  struct PlayWhenShown : Component {
    // Runs again at each showing, so every SetActive(true) asks for a new delayed start.
    void OnEnable() override { GetComponent<AudioSource>()->PlayDelayed(0.2f); }
  };
  Object& o = Object::Create("sting");
  // Added before PlayWhenShown, whose OnEnable fetches the source and uses it without a check.
  o.AddComponent<AudioSource>().SetClip(kStep);
  o.AddComponent<PlayWhenShown>();
  Run(5);  // 0.1 s
  o.SetActive(false);
  // Takes the clock to 0.5 s, well past the 0.2 s at which the cancelled sound was due.
  Run(20);
  EXPECT_TRUE(AudioListener::History().empty());

  const double shownAt = world.time();
  o.SetActive(true);
  // 0.3 s after the second showing. The delay is counted from that showing, not from the first.
  Run(15);
  ASSERT_EQ(AudioListener::History().size(), 1u);
  EXPECT_NEAR(AudioListener::History()[0].time, shownAt + 0.2, 1e-5);
}

TEST_F(AudioTest, ALaterRequestReplacesAPendingDelayedStart) {
  AudioSource& s = MakeSource("door");
  s.PlayDelayed(1);
  s.PlayDelayed(0.1f);
  // 2 s, past both requested times, so two entries would mean that the first request was still
  // pending.
  Run(100);
  ASSERT_EQ(AudioListener::History().size(), 1u);
  EXPECT_NEAR(AudioListener::History()[0].time, 0.1, 1e-6);

  s.PlayDelayed(0.5f);
  // Stop also cancels a start that is still to come, so the history stays at one entry.
  s.Stop();
  Run(100);
  EXPECT_EQ(AudioListener::History().size(), 1u);
}

TEST_F(AudioTest, ADestroyedSourceNeverStartsItsDelayedSound) {
  AudioSource& s = MakeSource("fruit");
  s.PlayDelayed(0.1f);
  // Destroyed before the 0.1 s have passed; the 0.4 s of frames after it must add nothing.
  Destroy(&s.object());
  Run(20);
  EXPECT_TRUE(AudioListener::History().empty());
}

TEST_F(AudioTest, AOneShotPlaysOverTheSourceWithoutChangingItsClip) {
  AudioSource& s = MakeSource("avatar");
  s.SetVolume(0.5f);
  s.PlayOneShot(AudioClip{"jump", 0.3f}, 0.6f);
  EXPECT_EQ(s.clip(), kStep);
  // isPlaying speaks for the source's own clip, so a one-shot leaves it false.
  EXPECT_FALSE(s.isPlaying());
  ASSERT_EQ(AudioListener::History().size(), 1u);
  EXPECT_EQ(AudioListener::History()[0].clip, "jump");
  // The scale given to the one-shot is multiplied by the source's volume: 0.6 x 0.5 = 0.3.
  EXPECT_FLOAT_EQ(AudioListener::History()[0].volume, 0.3f);
  EXPECT_TRUE(AudioListener::History()[0].oneShot);
}

TEST_F(AudioTest, AHiddenSourceRefusesToPlayAndSaysWhy) {
  AudioSource& s = MakeSource("hidden");
  s.object().SetActive(false);
  s.Play();
  s.PlayDelayed(0.1f);
  s.PlayOneShot(kSmoke);
  Run(10);
  EXPECT_TRUE(AudioListener::History().empty());
  // One warning for each of the three refused calls; the frames after them add none.
  EXPECT_EQ(world.log().CountLevel(LogLevel::Warning), 3);
}

TEST_F(AudioTest, ASourceWithoutAClipPlaysNothing) {
  AudioSource& s = MakeSource("empty", std::nullopt);
  s.Play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(AudioListener::History().empty());
}

TEST_F(AudioTest, AnotherComponentsAwakeCanPlayTheSourceOfItsObject) {
  struct Starter : Component {
    void Awake() override { GetComponent<AudioSource>()->Play(); }
  };
  // Starter is added before the source on purpose: its Awake finds the source only if the hooks
  // wait until the whole template is built.
  Template effect("effect", [](Object& root) {
    root.AddComponent<Starter>();
    root.AddComponent<AudioSource>().SetClip(kSmoke);
  });
  Instantiate(effect);
  EXPECT_EQ(AudioListener::History().size(), 1u);
}

TEST_F(AudioTest, VolumesAreClampedIntoRangeAndNonFiniteOnesRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in;
    float out;
  };
  // The cases run in order and each leaves its volume for the next. NaN and infinity expect 0.25
  // because that was the last value accepted, whereas 2 and -1 are clamped to the nearest end.
  for (const Case c : {Case{2, 1}, Case{-1, 0}, Case{0.25f, 0.25f}, Case{nan, 0.25f},
                       Case{std::numeric_limits<float>::infinity(), 0.25f}}) {
    AudioListener::SetVolume(c.in);
    EXPECT_EQ(AudioListener::volume(), c.out) << c.in;
  }
  AudioSource& s = MakeSource("s");
  s.SetVolume(0.7f);
  // Refused, so the 0.7 set just before remains; the finite 3 below is clamped to 1 instead.
  s.SetVolume(nan);
  EXPECT_EQ(s.volume(), 0.7f);
  s.SetVolume(3);
  EXPECT_EQ(s.volume(), 1);
}

TEST_F(AudioTest, TheHistoryKeepsTheNewestEntriesAndCountsThemAll) {
  AudioSource& s = MakeSource("s");
  // Ten more than the history holds: the clips named "0" to "9" drop out and "10" comes to the
  // front, while the total still counts them.
  const std::size_t total = AudioListener::kHistoryLimit + 10;
  for (std::size_t i = 0; i < total; ++i) s.PlayOneShot(AudioClip{std::to_string(i), 1});
  EXPECT_EQ(AudioListener::History().size(), AudioListener::kHistoryLimit);
  EXPECT_EQ(AudioListener::History().front().clip, "10");
  EXPECT_EQ(AudioListener::TotalPlayed(), total);
}

TEST_F(AudioTest, EachWorldHasItsOwnVolumeAndHistory) {
  // Played, and the volume lowered, before the second world becomes current, so either would show
  // up there if the worlds shared them.
  MakeSource("here").Play();
  AudioListener::SetVolume(0.1f);
  World other;
  World::Scope inOther(other);
  EXPECT_TRUE(AudioListener::History().empty());
  EXPECT_EQ(AudioListener::volume(), 1);
}

}  // namespace
}  // namespace scramble::testing
