// One copy per folder: the mutex's name, made from the program's path, and a second start that
// shows one box and ends before it touches the devices, the configuration or the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config.h"
#include "fake_boxes.h"
#include "fake_clock.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_ipc.h"
#include "fake_journal.h"
#include "fake_mutex.h"
#include "fake_window.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "shell_support.h"

using namespace shelltest;

namespace {

std::string CopyName(const std::string& path) {
    char name[MAX_PATH];
    FormatCopyName(name, sizeof name, path.c_str());
    return name;
}

struct NameCase {
    const char* path;
    const char* name;
};

const NameCase kNameCases[] = {
    {"C:\\Games\\Quillmere\\Quillmere.exe", "Local\\Quillmere:C:/GAMES/QUILLMERE/QUILLMERE.EXE"},
    {"c:\\games\\quillmere\\QUILLMERE.exe", "Local\\Quillmere:C:/GAMES/QUILLMERE/QUILLMERE.EXE"},
    {"D:\\Other\\Quillmere.exe", "Local\\Quillmere:D:/OTHER/QUILLMERE.EXE"},
    {"\\\\server\\share\\Quillmere.exe", "Local\\Quillmere://SERVER/SHARE/QUILLMERE.EXE"},
    // Bytes beyond ASCII (a UTF-8 folder name) are kept as they are.
    {"C:\\\xD0\x9F\xD0\xB0\\Quillmere.exe", "Local\\Quillmere:C:/\xD0\x9F\xD0\xB0/QUILLMERE.EXE"},
    {"", "Local\\Quillmere:"},
};

TEST(FormatCopyName, OneNamePerProgramFileWhateverTheCase) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CopyName(c.path), c.name);
    }
}

// Every name must be one CreateMutexA takes: at most MAX_PATH characters, no backslash after the
// namespace. The longest path that still fits is kept whole; one more character folds the path
// into its hash, and two long paths that differ only at their ends get different names.
TEST(FormatCopyName, EveryPathGivesANameTheSystemTakes) {
    const size_t prefix = std::string("Local\\Quillmere:").size();
    std::string fits = "C:\\" + std::string(MAX_PATH - 1 - prefix - 3, 'a');
    std::string over = fits + "b";
    std::string overToo = fits + "c";
    std::string fitsName = CopyName(fits);
    EXPECT_EQ(fitsName.size(), (size_t)MAX_PATH - 1);
    EXPECT_EQ(fitsName, "Local\\Quillmere:C:/" + std::string(fits.size() - 3, 'A'));
    std::string overName = CopyName(over);
    EXPECT_EQ(overName.size(), prefix + 16) << overName;
    EXPECT_NE(overName, CopyName(overToo));
    EXPECT_EQ(overName, CopyName(over)) << "the same path, the same name";
    for (const std::string& path : {fits, over, std::string(MAX_PATH, '\\')}) {
        std::string name = CopyName(path);
        EXPECT_LE(name.size(), (size_t)MAX_PATH);
        EXPECT_EQ(name.find('\\', strlen("Local\\")), std::string::npos) << name;
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        EXPECT_NE(mutex, nullptr) << name << ": error " << GetLastError();
        if (mutex) CloseHandle(mutex);
    }
}

class OneCopy : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ini_ = "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Logging]\nConsoleWindow=1,2,3,4\n";
        Write(ini_);
        fake::SetSimulatorWindowPresent(true);
        fake::SetHost(fake::AnswerBlocks);
        UseDriverTable(nullptr);  // the second copy must not even load the library
    }
    // The name as the program makes it: the fake's module path spells folders with slashes, which
    // the name keeps.
    std::string OwnName() { return CopyName(base_ + ".exe"); }

    std::string ini_;
};

TEST_F(OneCopy, ASecondStartShowsOneBoxAndTouchesNothing) {
    for (bool denied : {false, true}) {
        SCOPED_TRACE(denied ? "the first copy runs at another level" : "the first copy runs beside it");
        fake::ClearCalls();
        fake::HoldMutexElsewhere(OwnName(), denied);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(fake::CallsStartingWith("MessageBoxA("),
                  (std::vector<std::string>{
                      "MessageBoxA((nil),Quillmere is already running from this folder,Quillmere Error,0x40030)"}));
        for (const char* untouched : {"CreateFileA(", "GetPrivateProfileStringA(", "WritePrivateProfileStringA(",
                                      "GetFileAttributesA(", "LoadLibraryExA(", "CreateWindowExA(",
                                      "AllocConsole(", "GlobalAddAtomA(", "FindWindowExA("}) {
            EXPECT_EQ(fake::CountCalls(untouched), 0) << untouched;
        }
        EXPECT_EQ(fake::ReadTextFile(base_ + ".ini"), ini_);
        EXPECT_FALSE(Log().size()) << "no log";
        EXPECT_TRUE(fake::MutexExists(OwnName())) << "the first copy's mark stays";
    }
}

TEST_F(OneCopy, TheFirstCopyHoldsItsMarkForTheRunAndGivesItBack) {
    fake::HoldMutexElsewhere(CopyName("C:\\Elsewhere\\Quillmere.exe"));
    bool heldWhileRunning = false;
    static bool* seen;
    static std::string name;
    seen = &heldWhileRunning;
    name = OwnName();
    fake::SetDispatchHook([](const MSG&) { *seen = *seen || fake::MutexExists(name); });
    fake::PostAt(fake::Now() + 300, WM_CLOSE);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_FALSE(fake::MutexExists(OwnName())) << "given back at the end";
    EXPECT_EQ(fake::CountCalls("MessageBoxA("), 0) << "a copy in another folder is no reason to stop";
    EXPECT_GT(fake::CountCalls("UpdateVJD("), 0) << "it fed";
    EXPECT_EQ(fake::CallsStartingWith("CreateMutexA("), (std::vector<std::string>{"CreateMutexA(" + name + ")"}));
}

}  // namespace

namespace {

// A program whose path the system cannot give whole (past 3 x MAX_PATH bytes in UTF-8) shows one
// box and ends before it touches anything: a cut path would name another configuration and log.
TEST_F(OneCopy, APathTooLongToHoldShowsOneBoxAndTouchesNothing) {
    std::string path = "C:\\";
    while (path.size() < 3 * MAX_PATH + 1 - 4) path += "\xD0\x9F";  // П
    path += ".exe";
    ASSERT_GT(path.size(), (size_t)3 * MAX_PATH);
    fake::SetModulePath(path);
    fake::ClearCalls();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(fake::CallsStartingWith("MessageBoxA("),
              (std::vector<std::string>{"MessageBoxA((nil),Quillmere's path is too long to use: move its folder to "
                                        "a shorter path,Quillmere Error,0x40030)"}));
    for (const char* untouched : {"CreateFileA(", "GetPrivateProfileStringA(", "WritePrivateProfileStringA(",
                                  "GetFileAttributesA(", "LoadLibraryExA(", "CreateWindowExA(", "AllocConsole(",
                                  "GlobalAddAtomA(", "FindWindowExA(", "CreateMutexA("}) {
        EXPECT_EQ(fake::CountCalls(untouched), 0) << untouched;
    }
}

}  // namespace
