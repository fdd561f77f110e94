// Writes the starting corpus of the installer's fuzz targets, one folder per target, from the
// project's own writers (the payload packer, the environment file writer) and from the
// hostile payloads the installer refuses.
//
//   installer_fuzz_seeds <folder>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "fuzz_files.hpp"
#include "installer/payload_fixture.hpp"
#include "qlinstall/environment_file.hpp"
#include "support/zip_writer.hpp"

namespace fs = std::filesystem;

namespace {

// The packed fixture's folders and first file, and the links of one finding.
std::string linkPayload(const std::vector<std::pair<std::string, std::string>>& links) {
    const std::string bundle = "Quorlam3D/Quorlam3D.ofx.bundle/";
    qltest::ZipWriter zip;
    zip.folder("Quorlam3D/");
    zip.folder(bundle);
    zip.file(bundle + "a", "A");
    for (const auto& [name, text] : links) zip.link(bundle + name, text);
    return zip.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: installer_fuzz_seeds <folder>\n");
        return 2;
    }
    try {
        const qlfuzz::Corpus corpus(argv[1]);
        const fs::path work = qlfuzz::scratch();
        qltest::packFixture(work, work / "res", "seed");

        corpus.addFile("installer_records", work / "res" / "product.json");
        corpus.addFile("installer_records", work / "res" / "payload-manifest.json");
        const std::string deep(100000, '[');
        corpus.add("installer_records", "deep-manifest.json",
            R"({"symlinks": {}, "files": )" + deep + std::string(deep.size(), ']') + "}");

        corpus.add("payload_unpack", "packed.zip", qltest::readText(work / "res" / "payload.zip"));
        corpus.add("payload_unpack", "dot-chain.zip",
            linkPayload({{"dot", "."}, {"esc", "dot/dot/dot/dot/dot/dot/../../../../../../out"}}));
        corpus.add("payload_unpack", "link-to-a-leaving-link.zip",
            linkPayload({{"a-via", "up"}, {"dot", "."}, {"up", "dot/dot/../../out"}}));
        corpus.add("payload_unpack", "loop.zip", linkPayload({{"l1", "l2"}, {"l2", "l1"}}));
        qltest::ZipWriter names;
        names.folder("Quorlam3D/");
        names.file("Quorlam3D/Quorlam3D.ofx.bundle/K\u00f6ln.txt", "Dom");
        names.file("Quorlam3D/Quorlam3D.ofx.bundle/\u6771\u4eac/\u99c5.txt", "eki");
        corpus.add("payload_unpack", "utf8-names.zip", names.bytes());
        // Latin-1 bytes in a name and in a link's text: no UTF-8, so no manifest can list them.
        qltest::ZipWriter latin1;
        latin1.folder("Quorlam3D/");
        latin1.file("Quorlam3D/Quorlam3D.ofx.bundle/K\xf6ln.txt", "Dom");
        latin1.link("Quorlam3D/Quorlam3D.ofx.bundle/zum-dom", "K\xf6ln.txt");
        corpus.add("payload_unpack", "latin1-names.zip", latin1.bytes());
        qltest::ZipWriter bomb;
        bomb.file("Quorlam3D/Quorlam3D.ofx.bundle/big", std::string(1 << 16, 'x'));
        corpus.add("payload_unpack", "bomb.zip", bomb.bytes());

        for (const char* value : {"/home/u/.local/share/OFX/Plugins", "/a b/OFX:/c", "/q\"uote",
                                  "/back\\slash", "/dollar$HOME/x${Y}$$", "/tick`id`",
                                  "/\u00c4rger/\u00e4"}) {
            corpus.add("environment_file", std::to_string(std::hash<std::string>{}(value)), value);
        }
        // The file as written: its quoting is what the fuzzer should learn to vary.
        corpus.add("environment_file", "written",
            qlinstall::environmentFileText("/opt/OFX:/home/u/.local/share/OFX/Plugins"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "installer_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
