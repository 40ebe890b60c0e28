// Runs a fuzz target without libFuzzer: each seed as it is, then a fixed
// number of random mutations of the seeds (bytes flipped, inserted, removed,
// spliced, JSON tokens dropped in). Deterministic for a given seed number.
//   <target> ITERATIONS [SEED_NUMBER]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target this program is linked with. It runs in this process, so a target
// that crashes or aborts ends the run before main prints its count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

const std::vector<std::string> kSeeds = {
    R"([{"id":1,"assetPath":"config/images/a_1.png","width":40,"height":20,"label":"A","value":"A","isCustom":true}])",
    R"([{"id":2,"assetPath":"../../etc/passwd","width":1,"height":1,"label":"B","value":"B","isCustom":false}])",
    R"([{"id":9007199254740993,"assetPath":"","width":-1,"height":2147483648,"label":"","value":"","isCustom":true}])",
    R"([])",
    R"({"id":1})",
};

const std::vector<std::string> kTokens = {"{",
                                          "}",
                                          "[",
                                          "]",
                                          ",",
                                          ":",
                                          "\"",
                                          "null",
                                          "true",
                                          "1e999",
                                          "-0",
                                          "\"id\"",
                                          "\"assetPath\"",
                                          "\"width\"",
                                          "\"isCustom\"",
                                          "\\u0000",
                                          "/"};

// Applies one to eight random edits to its own copy of a seed, so kSeeds stays as it is. The
// generator comes by reference: each draw moves the shared sequence on, and adding, dropping or
// reordering a draw changes every later input of a run.
std::string mutate(std::string input, std::mt19937_64 &random) {
    const int steps = 1 + int(random() % 8);
    for (int step = 0; step < steps; ++step) {
        // Index of an existing byte, or 0 for an empty string, where a remainder by size() would
        // divide by zero. Empty input can still grow through the inserting cases.
        const size_t at = input.empty() ? 0 : random() % input.size();
        switch (random() % 5) {
            case 0:
                if (!input.empty()) input[at] = char(random());
                break;
            case 1:
                input.insert(at, 1, char(random()));
                break;
            case 2:
                // erase stops at the end of the string: at the last byte, a count of 16 removes
                // one byte.
                if (!input.empty()) input.erase(at, 1 + random() % 16);
                break;
            case 3:
                input.insert(at, kTokens[random() % kTokens.size()]);
                break;
            default:
                // Puts a whole second document inside the first, which can leave arrays nested or
                // cut a string in two.
                input.insert(at, kSeeds[random() % kSeeds.size()]);
                break;
        }
    }
    return input;
}

}  // namespace

int main(int argc, char **argv) {
    // Text that is not a number gives 0, and then the unchanged seeds alone run.
    const long iterations = argc > 1 ? std::atol(argv[1]) : 10000;
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    for (const std::string &seed : kSeeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(seed.data()), seed.size());
    for (long i = 0; i < iterations; ++i) {
        const std::string input = mutate(kSeeds[random() % kSeeds.size()], random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
    // The unchanged seeds count too: the default 10000 iterations print 10005.
    std::printf("%ld inputs, no crash\n", iterations + long(kSeeds.size()));
    return 0;
}
