// A second process for the manifest tests: installs each file it is given
// into the store on the two folders, one commit per file.
//   manifest_writer <definitions folder> <installations folder> <file>...

#include "ecu/definition/files/EcuInstall.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: manifest_writer <definitions> <installations> <file>...\n");
        return 2;
    }
    try {
        vorncom::EcuInstallHandler store{vorn::String::FromUTF8(argv[1]), vorn::String::FromUTF8(argv[2])};
        for (int i = 3; i < argc; ++i) store.installFile(vorn::String::FromUTF8(argv[i]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
