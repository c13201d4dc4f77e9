// SPDX-License-Identifier: MIT
// Replays every saved fuzz input that once failed (fuzz/regressions/<program>/)
// and every seed of the fuzzers (fuzz/corpus/<program>/) through the
// fuzzers' own entry point, so that the ordinary test suite (and its
// sanitizer build) catches a fault that comes back, and checks what the
// fuzzers check on every seed even where no fuzzer runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_one_input.h"
#include "support/memory_run.h"

namespace xasm {
namespace {

namespace fs = std::filesystem;

struct Regression {
    std::string program;
    fs::path file;
};

void PrintTo(const Regression& r, std::ostream* out) { *out << r.file.string(); }

fs::path fuzzFolder(const char* name) { return fs::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / name; }

std::vector<Regression> findInputs(const fs::path& root)
{
    std::vector<Regression> found;
    for (const std::string program : {"asm685", "asm68"}) {
        fs::path dir = root / program;
        if (!fs::is_directory(dir)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename() != "README") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) found.push_back({program, file});
    }
    return found;
}

class FuzzRegression : public ::testing::TestWithParam<Regression> {};

TEST_P(FuzzRegression, RunsSoundly)
{
    const Regression& r = GetParam();
    std::ifstream in(r.file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << r.file;
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzzing::FuzzRun run;
    const TargetSpec& target = r.program == "asm685" ? testing::asm685() : testing::asm68();
    EXPECT_EQ(fuzzing::runFuzzInput(run, target, input.data(), input.size()), "");
}

std::string inputName(const ::testing::TestParamInfo<Regression>& info)
{
    std::string name = info.param.program + "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Saved, FuzzRegression, ::testing::ValuesIn(findInputs(fuzzFolder("regressions"))), inputName);
INSTANTIATE_TEST_SUITE_P(Seeds, FuzzRegression, ::testing::ValuesIn(findInputs(fuzzFolder("corpus"))), inputName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace
}  // namespace xasm
