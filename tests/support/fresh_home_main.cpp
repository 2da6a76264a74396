// Starts a test of the suite in an empty home: empties the folder the build made for the
// test's home, whatever an earlier run left there, then becomes the test's command, working
// in that home. The
// same process goes on as the test, so ctest's time-out ends the test itself and the test's
// exit code is the one ctest sees.
//
//   t388-fresh-home <home> <program> [arguments...]
//
// It empties only a folder the build made for this: a folder, not a link, directly inside
// the folder of the suite's homes, which the build marks with a file naming that folder. A
// path given by mistake (a real home, the build folder, a copied marker) is refused and
// nothing is removed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Written by tests/CMakeLists.txt into the folder of the homes; its first line names that folder.
constexpr const char *kMarker = ".t388-test-homes";

int refuse(const std::string &why)
{
    std::fprintf(stderr, "t388-fresh-home: %s\n", why.c_str());
    return 125;
}

// Why the folder is not one of the suite's homes; empty when it is one.
std::string notASuiteHome(const fs::path &home)
{
    if (!home.is_absolute() || home.filename().empty() || home.filename() == "." || home.filename() == "..")
        return "not the absolute path of a folder";
    const fs::path homes = home.parent_path();
    std::ifstream marker(homes / kMarker);
    std::string named;
    if (!marker || !std::getline(marker, named))
        return "the folder it lies in has no readable " + std::string(kMarker) + " written by the build";
    std::error_code error;
    if (!fs::equivalent(fs::path(named), homes, error))
        return "the marker of the folder it lies in names another folder (" + named + ")";
    const fs::file_status status = fs::symlink_status(home, error);
    if (fs::is_symlink(status))
        return "a link, not a folder the build made";
    if (fs::exists(status) && !fs::is_directory(status))
        return "not a folder";
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return refuse("usage: t388-fresh-home <home> <program> [arguments...]");
    fs::path home = fs::path(argv[1]).lexically_normal();
    if (home.filename().empty())
        home = home.parent_path(); // written with a trailing separator
    if (const std::string why = notASuiteHome(home); !why.empty())
        return refuse("will not empty " + home.string() + ": " + why);

    std::error_code error;
    fs::remove_all(home, error); // links inside are removed, never followed
    if (error)
        return refuse("cannot empty " + home.string() + ": " + error.message());
    fs::create_directory(home, error);
    if (error)
        return refuse("cannot make " + home.string() + ": " + error.message());
    // The home is the test's working folder too: a file a test writes by a relative name
    // lands where the next run starts empty, not in a folder every test shares.
    fs::current_path(home, error);
    if (error)
        return refuse("cannot work in " + home.string() + ": " + error.message());

    execvp(argv[2], argv + 2);
    const int failure = errno;
    refuse(std::string("cannot start ") + argv[2] + ": " + std::strerror(failure));
    return 127;
}
