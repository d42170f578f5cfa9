// The DOS calls as a program makes them, on a machine: boot, the critical-error hook, search
// handles and EXEC while the machine goes on.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "api/dos.h"
#include "api/pc.h"
#include "api/program.h"
#include "dos/dos_boot.h"
#include "dos/dos_state.h"
#include "machine/machine.h"
#include "temp_folder.h"

namespace {

using vantor::dos::testing::TempFolder;

struct HandlerLog {
    int calls = 0;
    int errorCode = -1;
    int drive = -1;
    DosCriticalAnswer answer = DOS_CRITICAL_FAIL;
    std::filesystem::path createOnCall;  // made before answering, like a disk put in the drive
} gLog;

DosCriticalAnswer log_handler(int errorCode, int drive) {
    ++gLog.calls;
    gLog.errorCode = errorCode;
    gLog.drive = drive;
    if (!gLog.createOnCall.empty()) std::filesystem::create_directories(gLog.createOnCall);
    return gLog.answer;
}

class DosCalls : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = HandlerLog{};
        config.drives = {{'C', c.path().string()}, {'A', (c.path() / "floppy").string()}};
        config.env = {{"PROMPT", "$p$g"}};
        config.scripted = true;
        dos_boot(config);
    }
    void TearDown() override { dos_reset(); }

    vantor::MachineConfig config;
    vantor::Machine machine{config, vantor::ClockKind::virtual_};
    TempFolder c;
};

TEST_F(DosCalls, BootMapsTheDrivesAndTheEnvironment) {
    EXPECT_EQ(dos_current_drive(), 2);
    EXPECT_TRUE(dos_drive_valid(0));
    EXPECT_FALSE(dos_drive_valid(1));
    EXPECT_TRUE(dos_drive_valid(2));
    EXPECT_EQ(dos_drive_count(), 3);
    std::uint32_t bytes = 0;
    EXPECT_EQ(dos_free_space(1, &bytes), DOS_INVALID_DRIVE);
    EXPECT_EQ(dos_free_space(2, &bytes), DOS_OK);
    EXPECT_STREQ(dos_getenv("prompt"), "$p$g");
    EXPECT_EQ(dos_setenv("PROMPT", "Type EXIT to return$_$n$g"), DOS_OK);
    EXPECT_STREQ(dos_getenv("Prompt"), "Type EXIT to return$_$n$g");
    EXPECT_EQ(dos_setenv("", "x"), DOS_INVALID_ENVIRONMENT);
    int major = 0, minor = -1;
    dos_version(&major, &minor);
    EXPECT_GE(major, 3);  // late enough for the fail answer the handlers use
    EXPECT_EQ(minor, 0);
    // A scripted run sees only what it was given: no COMSPEC made up from the user's shell.
    ::unsetenv("COMSPEC");
    dos_boot(config);
    EXPECT_EQ(dos_getenv("COMSPEC"), nullptr);
}

TEST_F(DosCalls, EveryCallCostsMachineTime) {
    const vantor::Nanos before = machine.now();
    dos_current_drive();
    EXPECT_EQ(machine.now() - before, vantor::DOS_CALL_COST);
}

TEST_F(DosCalls, DriveNotReadyAsksTheHandlerAndItsAnswerCounts) {
    int handle = -1;
    EXPECT_EQ(dos_create("A:\\SONG.REC", &handle), DOS_DRIVE_NOT_READY);  // no handler: fail

    dos_set_critical_handler(&log_handler);
    EXPECT_EQ(dos_get_critical_handler(), &log_handler);
    for (DosCriticalAnswer answer : {DOS_CRITICAL_FAIL, DOS_CRITICAL_IGNORE}) {
        gLog = HandlerLog{};
        gLog.answer = answer;
        std::uint32_t bytes = 0;
        EXPECT_EQ(dos_free_space(0, &bytes), DOS_DRIVE_NOT_READY);
        EXPECT_EQ(gLog.calls, 1);
        EXPECT_EQ(gLog.errorCode, 2);
        EXPECT_EQ(gLog.drive, 0);
    }

    // Retry after the disk went in: the same call now succeeds.
    gLog = HandlerLog{};
    gLog.answer = DOS_CRITICAL_RETRY;
    gLog.createOnCall = c.path() / "floppy";
    EXPECT_EQ(dos_create("A:\\SONG.REC", &handle), DOS_OK);
    EXPECT_EQ(gLog.calls, 1);
    EXPECT_TRUE(c.has("floppy/SONG.REC"));
    EXPECT_EQ(dos_close(handle), DOS_OK);

    DosFind find;
    std::filesystem::remove_all(c.path() / "floppy");
    gLog = HandlerLog{};
    EXPECT_EQ(dos_find_first("A:*.*", DOS_ATTR_NORMAL, &find), DOS_DRIVE_NOT_READY);
    EXPECT_EQ(gLog.calls, 1);
    EXPECT_EQ(find.search, nullptr);
}

TEST(DosBoot, DrivesComeFromTheConfigurationAndARealRunGetsTheUsersShellAsComspec) {
    ASSERT_EQ(vantor::Machine::current(), nullptr);  // booted before the machine, as main does
    TempFolder d;
    ::unsetenv("COMSPEC");
    ::setenv("SHELL", "/bin/the-users-shell", 1);
    vantor::MachineConfig real;
    real.drives = {{'D', d.path().string()}};  // what the host's VANTOR_DRIVE_D said at boot
    dos_boot(real);
    EXPECT_TRUE(dos_drive_valid(3));
    EXPECT_STREQ(dos_getenv("COMSPEC"), "/bin/the-users-shell");

    // The host's settings were read once, into the configuration: DOS does not look at them
    // again, so a scripted run sees only what its script says.
    ::setenv("VANTOR_DRIVE_D", d.path().c_str(), 1);
    vantor::MachineConfig scripted;
    scripted.scripted = true;
    dos_boot(scripted);
    EXPECT_FALSE(dos_drive_valid(3));
    EXPECT_EQ(dos_getenv("COMSPEC"), nullptr);
    ::unsetenv("VANTOR_DRIVE_D");
    dos_reset();
}

void shut_the_card_down() { std::fputs("exit chain ran\n", stderr); }

DosCriticalAnswer end_answer(int, int) { return DOS_CRITICAL_END; }

TEST_F(DosCalls, AnEndAnswerEndsTheProgramThroughItsExitChain) {
    EXPECT_EXIT(
        {
            dos_atexit(&shut_the_card_down);
            dos_set_critical_handler(&end_answer);
            int handle = -1;
            dos_open("A:\\SONG.REC", DOS_READ, &handle);
            std::fputs("not reached\n", stderr);
        },
        ::testing::ExitedWithCode(vantor::dos::CRITICAL_END_EXIT_CODE), "exit chain ran");
}

TEST_F(DosCalls, AReadOnlyMediumIsWriteProtected) {
    // Needs a read-only file system: a private mount namespace in a child, where one can be
    // mounted without touching the host.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", c.path().c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        dos_set_critical_handler(&log_handler);
        gLog.answer = DOS_CRITICAL_FAIL;
        int handle = -1;
        if (dos_create("C:\\SONG.REC", &handle) != DOS_WRITE_PROTECTED) ::_exit(1);
        if (gLog.calls != 1 || gLog.errorCode != 0 || gLog.drive != 2) ::_exit(2);
        if (dos_delete("C:\\NONE.REC") != DOS_FILE_NOT_FOUND) ::_exit(3);  // nothing to protect
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DosCalls, SearchesEndThemselvesAndRefuseStaleHandles) {
    c.file("b.rec");
    c.file("A.REC", "123");
    c.file("C.MAP");
    DosFind find;
    ASSERT_EQ(dos_find_first("*.REC", DOS_ATTR_NORMAL, &find), DOS_OK);
    EXPECT_STREQ(find.name, "A.REC");
    EXPECT_EQ(find.size, 3u);
    DosFind copy = find;
    ASSERT_EQ(dos_find_next(&find), DOS_OK);
    EXPECT_STREQ(find.name, "B.REC");
    EXPECT_EQ(dos_find_next(&find), DOS_NO_MORE_FILES);
    EXPECT_EQ(find.search, nullptr);
    EXPECT_TRUE(vantor::dos::dos_state().searches.empty());
    EXPECT_EQ(dos_find_next(&copy), DOS_NO_MORE_FILES);  // its search is over: not followed

    ASSERT_EQ(dos_find_first("*.*", DOS_ATTR_NORMAL, &find), DOS_OK);
    ASSERT_EQ(dos_find_first("*.MAP", DOS_ATTR_NORMAL, &find), DOS_OK);  // replaces the first
    EXPECT_STREQ(find.name, "C.MAP");
    EXPECT_EQ(vantor::dos::dos_state().searches.size(), 1u);
    dos_find_close(&find);
    EXPECT_TRUE(vantor::dos::dos_state().searches.empty());
    EXPECT_EQ(dos_find_first("*.XYZ", DOS_ATTR_NORMAL, &find), DOS_FILE_NOT_FOUND);
}

TEST_F(DosCalls, FilesThroughTheCalls) {
    int handle = -1;
    ASSERT_EQ(dos_create("c:\\songs.rec", &handle), DOS_OK);
    unsigned done = 0;
    EXPECT_EQ(dos_write(handle, "abc", 3, &done), DOS_OK);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(dos_close(handle), DOS_OK);
    ASSERT_EQ(dos_open("SONGS.REC", DOS_READ, &handle), DOS_OK);
    char buffer[8] = {};
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, &done), DOS_OK);
    EXPECT_EQ(std::string(buffer, done), "abc");
    EXPECT_EQ(dos_close(handle), DOS_OK);
    EXPECT_EQ(dos_rename("SONGS.REC", "OTHER.REC"), DOS_OK);
    EXPECT_EQ(dos_delete("other.rec"), DOS_OK);
    EXPECT_EQ(dos_open("OTHER.REC", DOS_READ, &handle), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(dos_read(handle + 40, buffer, 1, &done), DOS_INVALID_HANDLE);
}

TEST_F(DosCalls, FlushingTheConsoleThrowsTheTypeAheadAway) {
    bios_key_push(0x1C0D);
    bios_key_push(0x3920);
    dos_flush_console();
    EXPECT_FALSE(bios_key_ready());
}

TEST_F(DosCalls, ExecRunsTheShellWhileTheMachineGoesOn) {
    // A device with work every 20 ms of machine time, as the card has while MIDI comes in.
    constexpr vantor::Nanos PERIOD = 20 * vantor::NS_PER_MS;
    int fired = 0;
    vantor::Timer* self = nullptr;
    vantor::Timer device(machine.scheduler(), [&](vantor::Nanos due) {
        ++fired;
        self->arm(due + PERIOD);
    });
    self = &device;
    device.arm(machine.now() + PERIOD);

    ASSERT_EQ(dos_setenv("PROMPT", "abcde"), DOS_OK);
    int exitCode = -1;
    // The child gets the program's environment: it ends with the length of PROMPT.
    EXPECT_EQ(dos_exec("/bin/sh", "-c sleep${IFS}0.3;exit${IFS}${#PROMPT}", &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 5);
    EXPECT_GE(fired, 5);

    EXPECT_EQ(dos_exec("/bin/true", "", &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dos_exec("C:\\COMMAND.COM", "/c COMMAND", &exitCode), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(dos_exec("no-such-shell-anywhere", "", &exitCode), DOS_FILE_NOT_FOUND);
}

// Records how the terminal is handed over; a front end with nothing to deliver otherwise.
class HandOverLog : public vantor::Frontend {
public:
    explicit HandOverLog(std::shared_ptr<std::string> log) : log_(std::move(log)) {}
    void start(vantor::Machine&) override {}
    void stop() override {}
    void poll(vantor::Nanos) override {}
    [[nodiscard]] vantor::Nanos next_due() const override { return vantor::NEVER; }
    [[nodiscard]] int input_fd() const override { return -1; }
    void refresh(bool force) override {
        if (force) *log_ += "redraw ";
    }
    void suspend() override { *log_ += "suspend "; }
    void resume() override { *log_ += "resume "; }

private:
    std::shared_ptr<std::string> log_;
};

TEST_F(DosCalls, TheTerminalIsHandedToTheChildAndTakenBack) {
    auto log = std::make_shared<std::string>();
    machine.set_frontend(std::make_unique<HandOverLog>(log));
    int exitCode = -1;
    // The child leaves a mark: it ran while the terminal was its.
    const std::string marker = (c.path() / "child-ran").string();
    ASSERT_EQ(dos_exec("/bin/sh", ("-c touch${IFS}" + marker).c_str(), &exitCode), DOS_OK);
    EXPECT_EQ(*log, "suspend resume redraw ");
    EXPECT_TRUE(c.has("child-ran"));
    log->clear();
    EXPECT_EQ(dos_exec("C:\\NONE.COM", "", &exitCode), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(*log, "");  // nothing to run: the terminal stays
}

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(DosExecRealTime, TheWaitForTheShellSleepsAndServicesTheMachine) {
    TempFolder c;
    vantor::MachineConfig config;
    config.drives = {{'C', c.path().string()}};
    vantor::Machine machine(config, vantor::ClockKind::real);
    dos_boot(config);
    constexpr vantor::Nanos PERIOD = 20 * vantor::NS_PER_MS;
    int fired = 0;
    vantor::Timer* self = nullptr;
    vantor::Timer device(machine.scheduler(), [&](vantor::Nanos due) {
        ++fired;
        self->arm(due + PERIOD);
    });
    self = &device;
    device.arm(machine.now() + PERIOD);

    const double cpuBefore = cpu_seconds();
    int exitCode = -1;
    EXPECT_EQ(dos_exec("/bin/sh", "-c sleep${IFS}0.4", &exitCode), DOS_OK);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(fired, 10);  // about 20 periods in 0.4 s
    // A spinning wait would burn the whole 0.4 s; a sleeping one uses a small part of it.
    EXPECT_LT(cpu_seconds() - cpuBefore, 0.2);
    dos_reset();
}

}  // namespace
