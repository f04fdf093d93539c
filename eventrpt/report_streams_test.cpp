#include "eventrpt/report_streams.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "eventrpt/memory_output.h"

namespace {
// Writes random pieces to a few streams, in memory and spilled, and checks
// that every stream, and random ranges of it, print as the plain texts.
void CheckAgainstPlainTexts(size_t budget, uint32_t seed) {
    std::mt19937 random(seed);
    ReportStreams streams(budget);
    std::vector<std::string> plain;
    std::vector<uint32_t> numbers;
    auto check = [&] {
        for (size_t i = 0; i < numbers.size(); ++i) {
            const std::string& text = plain[i];
            ASSERT_EQ(streams.Length(numbers[i]), text.size());
            MemoryOutput whole;
            ASSERT_TRUE(streams.Print(numbers[i], 0, text.size(), whole.File()));
            ASSERT_EQ(whole.Text(), text) << "stream " << i;
            for (int round = 0; round < 4; ++round) {
                size_t from = random() % (text.size() + 1);
                size_t to = from + random() % (text.size() - from + 1);
                MemoryOutput part;
                ASSERT_TRUE(streams.Print(numbers[i], from, to, part.File()));
                ASSERT_EQ(part.Text(), text.substr(from, to - from)) << i << " " << from << "-" << to;
            }
        }
    };
    for (int step = 0; step < 3000; ++step) {
        if (numbers.empty() || random() % 40 == 0) {
            numbers.push_back(streams.Add());
            plain.emplace_back();
        }
        size_t i = random() % numbers.size();
        std::string piece;
        size_t length = random() % 7 == 0 ? random() % 300 : random() % 60;  // some empty
        for (size_t c = 0; c < length; ++c) piece.push_back(static_cast<char>('a' + random() % 26));
        streams.Begin(numbers[i]).append(piece);
        streams.End();
        plain[i] += piece;
        // Printing in between must not disturb what comes after.
        if (step % 1000 == 999) check();
    }
    check();
    EXPECT_FALSE(streams.Failed());
}
}  // namespace

TEST(ReportStreamsTest, PrintsWhatWasWrittenWhateverTheBudget) {
    // From a spill after every piece to none at all.
    for (size_t budget : {size_t{0}, size_t{64}, size_t{1000}, size_t{20000}, size_t{16} << 20}) {
        SCOPED_TRACE(budget);
        CheckAgainstPlainTexts(budget, static_cast<uint32_t>(budget) + 1);
    }
}
