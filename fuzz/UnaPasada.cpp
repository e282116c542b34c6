// Runs a fuzz target once over every file of the folders or files given, without the fuzzing engine: the
// suite's check that the seeds and the findings kept as regressions still pass.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void pasada(const std::filesystem::path& archivo) {
    std::ifstream in(archivo, std::ios::binary);
    const std::string datos((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(datos.data()), datos.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t n = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> archivos;
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) archivos.push_back(e.path());
        } else {
            archivos.push_back(p);
        }
        for (const auto& a : archivos) {
            pasada(a);
            ++n;
        }
    }
    std::cout << n << " entradas\n";
    return n > 0 ? 0 : 1;
}
