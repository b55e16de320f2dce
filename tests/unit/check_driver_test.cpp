// quillmere-check's driver section: what the command says of each fed device as the driver (the
// fake's library, found through the binding as the Windows checker finds the real one) answers,
// in text and JSON, the program's own lines for what a device lacks, and the exit code.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/check.h"
#include "fake_driver_table.h"
#include "fake_files.h"
#include "fake_journal.h"
#include "fake_process.h"

namespace {

const char kIni[] =
    "[Joystick1]\nX=0BC0,2,0,0,65535\nZ=0BC2,2,0,0,65535\nBtns2=3304,4\nPOV3=0BE0,4\n"
    "[Joystick2]\nY=0BC4,2,0,0,65535\n";

const char kEveryPart[] = "axes X Y Z R U V S T, 128 buttons, 4 continuous hats, 4 4-way hats";
const std::string kVersions = "  vJoyInterface.dll version 0x0219, the driver 0x0219\n";

struct DriverCase {
    const char* name;
    void (*arrange)();
    bool bind;            // the command binds the library (as on Windows); false: a native build
    int exitCode;         // the file alone gives 0
    std::string section;  // the text between "Driver\n" and the blank line after it
    std::vector<std::string> json;  // pieces the JSON's driver member holds
};

void Nothing() {}

// The path of the program that reads the file checked: Quillmere.exe beside it.
std::string ProgramBesideFile() { return fake::TempPath("Quillmere.exe"); }

// The same path as Windows may spell it too: other letter case, backslashes.
std::string ProgramBesideFileSpeltOtherwise() {
    std::string path = ProgramBesideFile();
    for (char& c : path) c = c == '/' ? '\\' : (char)toupper((unsigned char)c);
    return path;
}

void HeldByProcess(int device, int32_t pid, const std::string& program) {
    fake::SetDeviceStatus(device, 2);
    fake::SetDeviceOwner(device, pid);
    fake::SetProcess((uint32_t)pid, program);
}

const DriverCase kCases[] = {
    {"Native", Nothing, false, 0,
     "  not asked: this build of quillmere-check has no driver to ask (only the Windows one asks it)\n",
     {"\"driver\": {\"asked\": false, \"notAsked\": \"this build"}},
    {"LibraryMissing", [] { fake::SetDriverLibraryMissing(true); }, true, 0,
     "  not asked: vJoyInterface.dll not loaded: error 126, it is neither beside the program nor in the system "
     "folder (or a library it needs is missing)\n",
     {"\"asked\": false", "error 126"}},
    {"EverythingThere", Nothing, true, 0,
     kVersions + "  device 1: free; " + kEveryPart + "\n  device 2: free; " + kEveryPart + "\n",
     {"\"asked\": true, \"enabled\": true, \"versions\": {\"library\": \"0x0219\", \"driver\": \"0x0219\", \"match\": true}",
      "{\"device\": 1, \"status\": \"free\", \"owner\": null, \"axes\": [\"X\", \"Y\", \"Z\", \"R\", \"U\", \"V\", "
      "\"S\", \"T\"], \"buttons\": 128, \"continuousHats\": 4, \"fourWayHats\": 4, \"findings\": []}"}},
    {"DeviceLacksKeys",
     [] {
         fake::SetDeviceAxes(1, 0x03);  // X and Y
         fake::SetDeviceButtons(1, 40);
         fake::SetDeviceHats(1, 2, 4);
         fake::SetDriverVersions(0x0216, 0x0219);
     },
     true, 1,
     std::string("  vJoyInterface.dll is version 0x0216, the driver 0x0219: use the vJoyInterface.dll installed "
                 "with the driver\n") +
         "  device 1: free; axes X Y, 40 buttons, 2 continuous hats, 4 4-way hats\n"
         "    vJoy device 1 lacks axis Z; it has X Y\n"
         "    vJoy device 1 lacks buttons 41 to 64 of those Btns2 feeds (33 to 64); it has 40 buttons\n"
         "    vJoy device 1 lacks continuous hat 3, which POV3 feeds; it has 2 continuous hats but 4 4-way hats "
         "(POVswitch=Yes feeds them)\n"
         "  device 2: free; " + kEveryPart + "\n",
     {"\"match\": false", "\"axes\": [\"X\", \"Y\"], \"buttons\": 40, \"continuousHats\": 2",
      "\"findings\": [\"vJoy device 1 lacks axis Z; it has X Y\", \"vJoy device 1 lacks buttons 41 to 64"}},
    {"HeldByAnother",
     [] {
         fake::SetDeviceStatus(2, 2);
         fake::SetDeviceOwner(2, 4242);
         fake::SetProcess(4242, "C:\\Games\\OtherFeeder.exe");
     },
     true, 1,
     kVersions + "  device 1: free; " + kEveryPart +
         "\n  device 2: held by process 4242 (OtherFeeder.exe): Quillmere cannot feed it while that program holds "
         "it\n    " + kEveryPart + "\n",
     {"\"status\": \"held by another feeder\", \"owner\": {\"pid\": 4242, \"name\": \"OtherFeeder.exe\"}"}},
    {"HeldByAnUnnamedProcess",
     [] {
         fake::SetDeviceStatus(2, 2);
         fake::SetDeviceOwner(2, 4343);  // no such process: OpenProcess fails
     },
     true, 1,
     kVersions + "  device 1: free; " + kEveryPart +
         "\n  device 2: held by process 4343 (its program's name cannot be read: error 87): Quillmere cannot feed "
         "it while that program holds it\n    " + kEveryPart + "\n",
     {"\"owner\": {\"pid\": 4343, \"name\": null, \"error\": 87}"}},
    // The checker run while the program feeds: the driver holds the program's devices for it alone.
    {"FedByTheRunningProgram", [] { HeldByProcess(1, 4242, ProgramBesideFile()); }, true, 0,
     kVersions + "  device 1: fed by the running Quillmere (process 4242); " + kEveryPart + "\n  device 2: free; " +
         kEveryPart + "\n",
     {"{\"device\": 1, \"status\": \"fed by the running Quillmere\", \"owner\": {\"pid\": 4242, \"name\": "
      "\"Quillmere.exe\"}, \"axes\": [\"X\", \"Y\", \"Z\", \"R\", \"U\", \"V\", \"S\", \"T\"], \"buttons\": 128, "
      "\"continuousHats\": 4, \"fourWayHats\": 4, \"findings\": []}"}},
    {"FedByTheRunningProgramSpeltOtherwise",
     [] {
         HeldByProcess(1, 4242, ProgramBesideFileSpeltOtherwise());
         fake::SetDeviceStatus(2, 2);
         fake::SetDeviceOwner(2, 4242);
     },
     true, 0,
     kVersions + "  device 1: fed by the running Quillmere (process 4242); " + kEveryPart +
         "\n  device 2: fed by the running Quillmere (process 4242); " + kEveryPart + "\n",
     {"{\"device\": 2, \"status\": \"fed by the running Quillmere\", \"owner\": {\"pid\": 4242, \"name\": "
      "\"QUILLMERE.EXE\"}"}},
    // What the device lacks is said as for a free one, and is a finding.
    {"FedByTheRunningProgramLackingAnAxis",
     [] {
         HeldByProcess(1, 4242, ProgramBesideFile());
         fake::SetDeviceAxes(1, 0x0B);  // X, Y and R (usage 0x33)
     },
     true, 1,
     kVersions + "  device 1: fed by the running Quillmere (process 4242); axes X Y U, 128 buttons, 4 continuous "
                 "hats, 4 4-way hats\n    vJoy device 1 lacks axis Z; it has X Y U\n  device 2: free; " +
         kEveryPart + "\n",
     {"\"status\": \"fed by the running Quillmere\"", "\"findings\": [\"vJoy device 1 lacks axis Z; it has X Y U\"]"}},
    // Another copy of the program, in another folder, feeds from another file: a program like any other.
    {"HeldByACopyInAnotherFolder", [] { HeldByProcess(2, 4242, "C:\\Elsewhere\\Quillmere.exe"); }, true, 1,
     kVersions + "  device 1: free; " + kEveryPart +
         "\n  device 2: held by process 4242 (Quillmere.exe): Quillmere cannot feed it while that program holds "
         "it\n    " + kEveryPart + "\n",
     {"\"status\": \"held by another feeder\", \"owner\": {\"pid\": 4242, \"name\": \"Quillmere.exe\"}"}},
    // Beside the file, but named otherwise: it reads a file of its own name.
    {"HeldByAProgramOfAnotherNameBesideIt",
     [] { HeldByProcess(2, 4242, fake::TempPath("Quillmere-test.exe")); }, true, 1,
     kVersions + "  device 1: free; " + kEveryPart +
         "\n  device 2: held by process 4242 (Quillmere-test.exe): Quillmere cannot feed it while that program "
         "holds it\n    " + kEveryPart + "\n",
     {"\"status\": \"held by another feeder\", \"owner\": {\"pid\": 4242, \"name\": \"Quillmere-test.exe\"}"}},
    // A driver that names process 0 cannot tell the owner: no process is asked for.
    {"HeldByOwnerPidZero",
     [] {
         fake::SetDeviceStatus(2, 2);
         fake::SetDeviceOwner(2, 0);
     },
     true, 1,
     kVersions + "  device 1: free; " + kEveryPart +
         "\n  device 2: held by another feeder: Quillmere cannot feed it while that program holds it\n    " +
         kEveryPart + "\n",
     {"{\"device\": 2, \"status\": \"held by another feeder\", \"owner\": null, \"axes\": [\"X\""}},
    // The versions alone: every device as configured, and still a finding.
    {"VersionMismatchAlone", [] { fake::SetDriverVersions(0x0218, 0x0219); }, true, 1,
     std::string("  vJoyInterface.dll is version 0x0218, the driver 0x0219: use the vJoyInterface.dll installed "
                 "with the driver\n") +
         "  device 1: free; " + kEveryPart + "\n  device 2: free; " + kEveryPart + "\n",
     {"\"versions\": {\"library\": \"0x0218\", \"driver\": \"0x0219\", \"match\": false}", "\"findings\": []"}},
    {"DeviceMissing", [] { fake::SetDeviceStatus(2, 3); }, true, 1,
     kVersions + "  device 1: free; " + kEveryPart + "\n  device 2: missing: set it up in the driver's configuration tool\n",
     {"{\"device\": 2, \"status\": \"missing\", \"owner\": null, \"axes\": null, \"buttons\": null"}},
    {"DriverNotEnabled", [] { fake::SetDriverEnabled(FALSE); }, true, 1,
     "  the driver is not enabled: Quillmere feeds no device (enable it in the driver's configuration tool)\n",
     {"\"driver\": {\"asked\": true, \"enabled\": false},"}},
    // A library without the inquiries answers for status alone: nothing is compared.
    {"OlderLibrary",
     [] {
         for (int i = 0; i < kDriverFunctionCount; ++i) {
             if (DriverFunctionNeeds[i] == kDriverOptional) fake::SetDriverFunctionMissing(DriverFunctionNames[i]);
         }
         fake::SetDeviceAxes(1, 0x01);
     },
     true, 0,
     "  device 1: free; the library cannot tell its axes, buttons and hats\n"
     "  device 2: free; the library cannot tell its axes, buttons and hats\n",
     {"\"versions\": null", "\"axes\": null, \"buttons\": null, \"continuousHats\": null, \"fourWayHats\": null, "
                            "\"findings\": []"}},
};

void PrintTo(const DriverCase& c, std::ostream* out) { *out << c.name; }

class CheckDriver : public testing::TestWithParam<DriverCase> {};

// Runs the command on the configuration; its output and exit code.
int RunCommand(bool json, bool bind, std::string* output) {
    std::string path = fake::TempPath("Quillmere.ini");
    fake::WriteTextFile(path, kIni);
    std::vector<char*> argv = {const_cast<char*>("quillmere-check")};
    if (json) argv.push_back(const_cast<char*>("--json"));
    argv.push_back(path.data());
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    int code = RunCheckCommand((int)argv.size(), argv.data(), "default.ini",
                               [](const char* p, char* o, size_t n) { snprintf(o, n, "%s", p); },
                               bind ? BindDriverLibrary : nullptr, out);
    fclose(out);
    *output = std::string(text, size);
    free(text);
    return code;
}

TEST_P(CheckDriver, SaysWhatTheDriverHasAndWhatTheProgramWillLog) {
    const DriverCase& c = GetParam();
    c.arrange();
    std::string text, json;
    EXPECT_EQ(RunCommand(false, c.bind, &text), c.exitCode) << text;
    size_t begin = text.find("\nDriver\n");
    ASSERT_NE(begin, std::string::npos) << text;
    begin += 8;
    size_t end = text.find("\n\n", begin);
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text.substr(begin, end + 1 - begin), c.section);
    EXPECT_LT(begin, text.find("\nSummary\n")) << "the section comes before the summary";

    EXPECT_EQ(RunCommand(true, c.bind, &json), c.exitCode) << json;
    size_t member = json.find("\n  \"driver\": ");
    ASSERT_NE(member, std::string::npos) << json;
    std::string driver = json.substr(member, json.find("\n  \"exitCode\": ") - member);
    for (const std::string& piece : c.json) EXPECT_NE(driver.find(piece), std::string::npos) << piece << "\nin:" << driver;
    EXPECT_NE(json.find("\"exitCode\": " + std::to_string(c.exitCode) + "\n}"), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckDriver, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

// The driver only adds to what a file's own faults give: an exit code of 1 or 2 stays as it is.
TEST(CheckDriver, KeepsTheFilesOwnExitCode) {
    fake::SetDeviceAxes(1, 0x01);
    std::string path = fake::TempPath("faulty.ini");
    fake::WriteTextFile(path, "[Joystick1]\nZ=0x0BC2,2\nX=0BC0,2\n");
    CheckResult result;
    ASSERT_EQ(CheckConfiguration(path.c_str(), &result), 1);
    AskDriver(fake::DriverFunctions(), nullptr, &result);
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.driver.devices.size(), 1u);
    EXPECT_TRUE(result.driver.devices[0].findings.empty()) << "Z is skipped, so nothing feeds it";

    int asked = fake::DriverCallCount("vJoyEnabled");
    CheckResult unread;
    ASSERT_EQ(CheckConfiguration(fake::TempPath("absent.ini").c_str(), &unread), 2);
    AskDriver(fake::DriverFunctions(), nullptr, &unread);
    EXPECT_EQ(unread.exitCode, 2);
    EXPECT_FALSE(unread.driver.asked);
    EXPECT_EQ(fake::DriverCallCount("vJoyEnabled"), asked) << "a file that cannot be read asks the driver nothing";
}

}  // namespace
