// The child process: messages both ways, shared pictures, and every way a
// child can end — exit, signal, hang, its parent's death — classified, reaped,
// and no descriptor or process left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "ChildHelper.h"
#include "child/ChildProcess.h"
#include "child/internal/SharedPicture.h"

namespace {

// The first argument picks the helper's mode; a second, where the mode takes one, is its signal or
// exit status.
ChildProcess Helper(const std::vector<std::string>& arguments) { return ChildProcess(arguments, CHILD_HELPER); }

int OpenDescriptorCount() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
  closedir(folder);
  return count - 1;  // the folder's own
}

// Gone, or a zombie its new parent has not reaped yet.
bool ProcessEnded(pid_t pid) {
  // The state is the third word as long as the program name, the second, holds no space. A missing
  // file fails the first read, which counts as ended.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  return !(stat >> pidText >> name >> state) || state == "Z";
}

TEST(ChildProcess, EchoesNumbersTextsAndDescriptors) {
  ChildProcess child = Helper({"echo"});
  SharedPicture picture(3, 2);
  ASSERT_TRUE(child.Send(
      MessageWriter(kEcho).Add(-7).Add(0.25f).Add(2.5).Add(std::string("Count rings")).AddFd(picture.Fd()).Done(),
      After(5)));
  ChildProcess::Reply reply = child.Receive(After(5));
  ASSERT_TRUE(reply.message) << reply.why;
  MessageReader echo(std::move(*reply.message));
  EXPECT_EQ(echo.Kind(), kEcho);
  // Values come out in the order and with the types they were added; the last Take finds nothing
  // left and must throw.
  EXPECT_EQ(echo.Take<int>(), -7);
  EXPECT_EQ(echo.Take<float>(), 0.25f);
  EXPECT_EQ(echo.Take<double>(), 2.5);
  EXPECT_EQ(echo.TakeString(), "Count rings");
  EXPECT_TRUE(echo.TakeFd());
  EXPECT_THROW(echo.Take<int>(), ProtocolError);
}

TEST(ChildProcess, FillsASharedPicture) {
  ChildProcess child = Helper({"echo"});
  // The three fills differ: 1, 640 % 251 = 138 and 1280 % 251 = 25, each within a byte.
  for (int size : {1, 640, 1280}) {
    SharedPicture picture(size, size / 2 + 1);
    ASSERT_TRUE(child.Send(MessageWriter(kFill)
                               .AddFd(picture.Fd())
                               .Add(picture.Width())
                               .Add(picture.Height())
                               .Add(uint8_t(size % 251))
                               .Done(),
                           After(5)));
    // The helper answers only after filling the picture, so the pixels may be read once this reply
    // is in.
    ASSERT_TRUE(child.Receive(After(5)).message);
    for (size_t i : {size_t(0), picture.Bytes() / 2, picture.Bytes() - 1}) EXPECT_EQ(picture.Pixels()[i], size % 251);
  }
}

TEST(ChildProcess, InheritsOnlyItsChannel) {
  SharedPicture open(4, 4);  // descriptors of the parent's that must not reach the child
  std::ifstream alsoOpen("/proc/self/status");
  ChildProcess child = Helper({"descriptors"});
  ASSERT_TRUE(child.Send(MessageWriter(kEcho).Done(), After(5)));
  ChildProcess::Reply reply = child.Receive(After(5));
  ASSERT_TRUE(reply.message) << reply.why;
  // 0 to 2 are the standard streams, which leaves 3 for the channel; the helper leaves out the
  // descriptor it lists the folder with.
  EXPECT_EQ(MessageReader(std::move(*reply.message)).TakeString(), "0 1 2 3");
}

// One way to end and the reply it must give; code is a signal number for kSignalled and kHung, an
// exit status for kExited.
struct Ending {
  std::vector<std::string> arguments;
  ChildProcess::State state;
  int code;
  std::string why;
};

TEST(ChildProcess, SaysHowItEnded) {
  const Ending endings[] = {
      {{"crash", std::to_string(SIGSEGV)}, ChildProcess::State::kSignalled, SIGSEGV, "crashed with SIGSEGV"},
      {{"crash", std::to_string(SIGABRT)}, ChildProcess::State::kSignalled, SIGABRT, "crashed with SIGABRT"},
      {{"crash", std::to_string(SIGFPE)}, ChildProcess::State::kSignalled, SIGFPE, "crashed with SIGFPE"},
      {{"exit", "3"}, ChildProcess::State::kExited, 3, "exited with status 3"},
      {{"hang"}, ChildProcess::State::kHung, SIGKILL, "did not answer within 0.3 s"},
  };
  for (const Ending& ending : endings) {
    ChildProcess child = Helper(ending.arguments);
    // The result is not checked, because the "exit" child may be gone before the message is sent.
    child.Send(MessageWriter(kEcho).Done(), After(5));
    // The hang always uses up its whole wait, so it is kept short, and the 0.3 reappears in the
    // expected text. For the others 5 s is only an upper bound.
    ChildProcess::Reply reply = child.Receive(After(ending.state == ChildProcess::State::kHung ? 0.3 : 5));
    EXPECT_FALSE(reply.message);
    EXPECT_EQ(reply.state, ending.state) << ending.why;
    EXPECT_EQ(reply.code, ending.code) << ending.why;
    EXPECT_EQ(reply.why, ending.why);
    EXPECT_FALSE(child.Running());
    EXPECT_FALSE(child.Send(MessageWriter(kEcho).Done(), After(5)));
    EXPECT_EQ(child.Receive(After(5)).why, ending.why);  // and so it stays
  }
}

TEST(ChildProcess, AnExecutableThatIsNotThereExits127) {
  // Construction gives no sign of the failed start; it shows up at the first Receive as an
  // ordinary exit status.
  ChildProcess child({"echo"}, "/nonexistent/stargarden");
  EXPECT_EQ(child.Receive(After(5)).why, "exited with status 127");
}

TEST(ChildProcess, EndsWhenItsParentDies) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t parent = fork();
  if (parent == 0) {  // the parent to be killed: starts a child that would wait forever
    ChildProcess child = Helper({"hang"});
    const pid_t pid = child.Pid();
    // The test process cannot learn this pid by itself, since the child belongs to the forked
    // process.
    write(pipeEnds[1], &pid, sizeof pid);
    // Never returns, so the forked copy neither runs on into other tests nor destroys its
    // ChildProcess, which would end the child before the kill.
    for (;;) pause();
  }
  // With this copy of the write end closed, the read below returns 0 instead of blocking if the
  // forked process dies before writing.
  close(pipeEnds[1]);
  pid_t child = 0;
  ASSERT_EQ(read(pipeEnds[0], &child, sizeof child), sizeof child);
  close(pipeEnds[0]);
  // Without this, a child that had ended early would pass the final check.
  EXPECT_FALSE(ProcessEnded(child));
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  // waitpid does not work on a grandchild, so its state is polled, for at most 500 times 10 ms, or
  // 5 s.
  for (int waited = 0; waited < 500 && !ProcessEnded(child); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ProcessEnded(child));
}

TEST(ChildProcess, LeavesNoProcessOrDescriptorBehind) {
  const int descriptors = OpenDescriptorCount();
  for (int round = 0; round < 20; ++round) {
    ChildProcess echo = Helper({"echo"}), crash = Helper({"crash", std::to_string(SIGSEGV)}), hang = Helper({"hang"});
    for (ChildProcess* child : {&echo, &crash, &hang}) child->Send(MessageWriter(kEcho).Done(), After(5));
    EXPECT_TRUE(echo.Receive(After(5)).message);
    EXPECT_FALSE(crash.Receive(After(5)).message);
    // After the failed replies only echo is still running, so End and the destructor are both
    // tried on a live child.
    EXPECT_FALSE(hang.Receive(After(0.05)).message);
    if (round % 2) echo.End();  // the other half ended by the destructor
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  // Returns -1 with ECHILD only if no child is left; one still running would give 0, an unreaped
  // one its pid.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
