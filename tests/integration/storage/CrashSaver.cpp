// Saves one large follower history and exits: the child process that the crash test kills mid-save.
// usage: crash_saver FOLDER GENERATION COUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CrashLists.h"
#include "session/DiskData.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_saver FOLDER GENERATION COUNT\n");
        return 2;
    }
    host::Log log;
    const orbilan::DiskData store(argv[1], orbilan::crashtest::ACCOUNT, log);
    store.SaveList(orbilan::crashtest::Generation(std::atoi(argv[2]), std::atoi(argv[3])), orbilan::FileName::followers);
    return 0;
}
