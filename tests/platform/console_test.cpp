// The console's policy, once for every device: tested on a fake device with a clock of its own
// and input events at given times.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/hosts/posix/posix_files.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

// A device whose input comes at set times on a clock of its own; it records what it is asked
// to do.
class FakeDevice : public Device {
 public:
  struct Timed {
    double at;
    InputEvent event;
  };

  void Show(const Screen& /*screen*/) override { shown_at.push_back(now); }
  // Moves the clock instead of sleeping. If the first event lies beyond the time limit, the clock
  // jumps to the limit and nothing is delivered; otherwise it moves to that event and hands over
  // all that are due by then. With events at 1, 1 and 2 and no limit, a call at time 0 sets the
  // clock to 1 and delivers the first two.
  void Wait(std::optional<double> timeout, std::vector<InputEvent>& events) override {
    const double until = timeout ? now + *timeout : 1e9;
    if (input.empty() || input.front().at > until) {
      // A real device would block here for good, so the throw turns a hanging test into a failing
      // one.
      if (!timeout) throw std::runtime_error("the program waits for ever");
      now = until;
      return;
    }
    // An event may already be overdue when a test has moved the clock on by hand; max keeps the
    // time from running backwards.
    now = std::max(now, input.front().at);
    while (!input.empty() && input.front().at <= now) {
      events.push_back(input.front().event);
      input.pop_front();
    }
  }
  double Now() override { return now; }
  int SampleRate() const override { return sample_rate; }
  // Only the number of samples is kept. The program's sound is counted here and the confirmation
  // cue in cued, so a test can tell which way a sound went.
  void QueueSamples(std::span<const std::int16_t> samples) override { queued += samples.size(); }
  void Bell() override { ++bells; }
  void PlayCue(std::span<const std::int16_t> samples) override { cued += samples.size(); }
  void Release(HandOver why) override {
    log.push_back(why == HandOver::kProgram ? "release program" : "release command");
  }
  void Reclaim(HandOver why) override {
    log.push_back(why == HandOver::kProgram ? "reclaim program" : "reclaim command");
  }
  bool Suspend() override {
    log.push_back("suspend");
    return true;
  }
  void PictureTaken(const Screen& /*screen*/) override { log.push_back("picture"); }

  // Events must be added in order of time, because Wait looks only at the front of the queue.
  void Type(double at, const Key& key) { input.push_back({at, {InputEvent::Kind::kKey, key}}); }
  void Send(double at, InputEvent::Kind kind) { input.push_back({at, {kind, {}}}); }

  double now = 0;
  std::deque<Timed> input;
  std::vector<double> shown_at;
  std::vector<std::string> log;
  int sample_rate = 0;
  std::size_t queued = 0;
  std::size_t cued = 0;
  int bells = 0;
};

// A picture that cannot be written (a full disk, a folder that takes no files).
class RefusingPictures : public PictureWriter {
 public:
  void Save(const Screen&, FileSystem&, const std::string&) override {
    throw RuntimeError(kDiskFull);
  }
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest()
      : files_(std::make_shared<PosixFileSystem>()),
        host_(files_),
        machine_(device_, host_, {.current_dir = folder_.path()}) {}

  test::TempDir folder_;
  FakeDevice device_;
  std::shared_ptr<PosixFileSystem> files_;
  FilesOnlyHost host_;
  // Declared last because it is built from device_, host_ and the path of folder_, which must
  // exist before it.
  Machine machine_;
};

TEST_F(ConsoleTest, F12SavesAPictureInTheMachinesFolderAndNeverReachesTheProgram) {
  machine_.Write("on the picture");
  device_.Type(1, keys::kF12);
  device_.Type(1, "x");
  device_.Type(2, keys::kF12);
  // The wait ends at time 1 with both events of that moment: F12 becomes the first picture and "x"
  // is the key returned. The second F12 is not due until the clock is set to 2 below.
  EXPECT_EQ(machine_.WaitKey(), "x");
  EXPECT_EQ(machine_.PollKey(), "") << "not yet typed";
  device_.now = 2;
  EXPECT_EQ(machine_.PollKey(), "") << "the picture key is no key";
  EXPECT_NE(folder_.Read("screen-1.json").find("on the picture"), std::string::npos);
  EXPECT_TRUE(folder_.Exists("screen-2.json")) << "the next free number";
  EXPECT_EQ(device_.log, (std::vector<std::string>{"picture", "picture"}));
}

TEST_F(ConsoleTest, ASavedPictureIsConfirmedByAShortToneOutsideTheProgramsSound) {
  device_.Type(1, keys::kF12);
  device_.Type(1, "x");
  EXPECT_EQ(machine_.WaitKey(), "x");
  EXPECT_EQ(device_.bells, 1) << "no samples: the bell";
  EXPECT_EQ(device_.cued, 0u);

  // From here the device can play samples, so the same key must now give the cue and leave the
  // bell count at 1.
  device_.sample_rate = 22050;
  device_.Type(2, keys::kF12);
  device_.Type(2, "y");
  EXPECT_EQ(machine_.WaitKey(), "y");
  EXPECT_EQ(device_.cued, static_cast<std::size_t>(kPictureCue.sound * 22050));
  EXPECT_EQ(device_.queued, 0u) << "not the program's sound";
  EXPECT_EQ(device_.bells, 1);
  EXPECT_DOUBLE_EQ(device_.now, 2.0) << "the program does not wait for it";
  machine_.PlayTune("MFL64A");
  // At the default tempo of 120 quarter notes a minute a quarter lasts 0.5 s, and a sixty-fourth
  // is a sixteenth of that: 0.03125 s. The tune must end at 2.03125, with no time added for the
  // cue.
  EXPECT_DOUBLE_EQ(device_.now, 2.0 + 60.0 / 120.0 / 16.0) << "nor does a tune after it";
}

TEST_F(ConsoleTest, APictureNotSavedGetsNoTone) {
  machine_.console().SetPictureWriter(std::make_shared<RefusingPictures>());
  // Both ways of confirming are tried, the bell at rate 0 and the cue at 22050. The keys are typed
  // at the current time, so they are due at once.
  for (int rate : {0, 22050}) {
    device_.sample_rate = rate;
    device_.Type(device_.now, keys::kF12);
    device_.Type(device_.now, "x");
    EXPECT_EQ(machine_.WaitKey(), "x");
  }
  EXPECT_EQ(device_.bells, 0);
  EXPECT_EQ(device_.cued, 0u);
  // The device is still told of each picture taken, though neither could be written.
  EXPECT_EQ(device_.log, (std::vector<std::string>{"picture", "picture"}));
}

TEST_F(ConsoleTest, TheInterruptKeyEndsTheProgramWhereverItWaits) {
  device_.Send(0.5, InputEvent::Kind::kInterrupt);
  try {
    machine_.WaitKey();
    ADD_FAILURE() << "the key wait went on";
  } catch (const ProgramExit& exit) {
    // 130 is the shell's usual status for a program ended by the interrupt signal: 128 plus signal
    // number 2.
    EXPECT_EQ(exit.status, 130);
  }
  device_.Send(1.5, InputEvent::Kind::kInterrupt);
  try {
    // The rest starts at 0.5, where the first interrupt left the clock, and would run to 2.5. The
    // interrupt at 1.5 falls inside it.
    machine_.PlayTune("MFP1");  // two seconds' rest
    ADD_FAILURE() << "the tune went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 130);
    EXPECT_DOUBLE_EQ(device_.now, 1.5) << "at once, not after the tune";
  }
}

TEST_F(ConsoleTest, KeysTypedDuringATuneAreKeptInOrder) {
  device_.Type(0.1, "a");
  device_.Type(0.2, keys::kUp);
  device_.Type(0.3, "b");
  // The tune's own waits receive the three keys, so the console has to keep them for the later
  // calls. "a" comes back from a poll, which shows that it is ready without any waiting.
  machine_.PlayTune("MFP1");
  EXPECT_DOUBLE_EQ(device_.now, 2.0) << "the tune took its time";
  EXPECT_EQ(machine_.PollKey(), "a");
  EXPECT_EQ(machine_.WaitKey(), keys::kUp);
  EXPECT_EQ(machine_.WaitKey(), "b");
}

TEST_F(ConsoleTest, WhileTheProgramPollsTheScreenIsShownAtMostEvery33Ms) {
  // Counted from here, since the machine may have shown its screen before the test begins.
  const std::size_t before = device_.shown_at.size();
  // The loop covers 0.1 s in steps of 1 ms. With at least 33 ms between two showings, at most four
  // fit in: one at the start and three more, 99 ms in all.
  for (int i = 0; i < 100; ++i) {
    machine_.PutText(1, 1, std::to_string(i), 0x07);  // a change each time
    device_.now += 0.001;
    machine_.PollKey();
  }
  const std::vector<double> shown(device_.shown_at.begin() + static_cast<long>(before),
                                  device_.shown_at.end());
  ASSERT_GE(shown.size(), 2u) << "the screen grows while the user watches";
  EXPECT_LE(shown.size(), 4u);
  // The clock is a sum of many small steps, so the gap is allowed a tiny rounding error.
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_GE(shown[i] - shown[i - 1], kPollPresentSeconds - 1e-9);
  // Nothing changed: nothing to show, however long the polls go on.
  const std::size_t settled = device_.shown_at.size();
  for (int i = 0; i < 10; ++i) {
    device_.now += 0.1;
    machine_.PollKey();
  }
  EXPECT_EQ(device_.shown_at.size(), settled);
}

TEST_F(ConsoleTest, SuspendRedrawAndClose) {
  device_.Send(1, InputEvent::Kind::kSuspend);
  device_.Send(2, InputEvent::Kind::kRedraw);
  device_.Type(3, "k");
  const std::size_t before = device_.shown_at.size();
  EXPECT_EQ(machine_.WaitKey(), "k");
  EXPECT_EQ(device_.log, std::vector<std::string>{"suspend"});
  // One wait runs through it all: shown on entry, again after the suspension at 1 and the redraw
  // at 2, and ended by the key at 3.
  EXPECT_EQ(device_.shown_at.size(), before + 3) << "before the wait, after the suspension, "
                                                    "after the redraw";
  device_.Send(4, InputEvent::Kind::kClose);
  try {
    machine_.WaitKey();
    ADD_FAILURE() << "closing did not end the program";
  } catch (const ProgramExit& exit) {
    // Closing is an ordinary end with status 0, unlike the interrupt key's 130.
    EXPECT_EQ(exit.status, 0);
  }
}

TEST_F(ConsoleTest, TheBeepSoundsOnTheSpeakerOrTheHostsBell) {
  machine_.Beep();
  EXPECT_EQ(device_.bells, 1);
  // The beep takes its full time even when only the bell rings, so the program's timing does not
  // depend on the device's sound.
  EXPECT_DOUBLE_EQ(device_.now, kBeepNote.Duration());
  device_.sample_rate = 8000;
  machine_.Beep();
  EXPECT_EQ(device_.bells, 1);
  // A beep belongs to the program's sound and goes through the queue, not through the cue used for
  // pictures.
  EXPECT_EQ(device_.queued, static_cast<std::size_t>(kBeepNote.Duration() * 8000));
}

TEST_F(ConsoleTest, AHandedOverDeviceComesBackWhenTheStartFails) {
  EXPECT_THROW(machine_.RunCommand("true"), RuntimeError) << "no command processor here";
  EXPECT_THROW(machine_.console().WithDeviceHandedOver(
                   HandOver::kProgram, [&] { host_.StartProgram("LVSTAT", "LVSTAT"); }),
               RuntimeError);
  EXPECT_THROW(
      machine_.console().WithDeviceHandedOver(HandOver::kProgram, [] { throw ProgramExit{0}; }),
      ProgramExit);
  // Each failed start gives a pair of release and reclaim before the error reaches the caller.
  // ProgramExit passes through without a reclaim, so the fifth entry stands alone.
  EXPECT_EQ(device_.log,
            (std::vector<std::string>{"release command", "reclaim command", "release program",
                                      "reclaim program", "release program"}))
      << "an ended program leaves the device handed over";
}

}  // namespace
}  // namespace lv
