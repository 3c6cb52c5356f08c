#pragma once
// Hostile input made from good input, the same for every seed: documents that are cut, bit-flipped,
// grown to megabytes, nested without end, compressed into a bomb, or random mark-up with the names
// the product reads. States are handed to the host's state load; texts to the clipboards.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "integration/KBadInputSupport.h"
#include "integration/KProductSupport.h"

namespace KHostile
{

// Random mark-up: elements with the given names and attributes with numbers, words, mark-up
// characters and huge values, opened and sometimes never closed.
inline std::string RandomXml(std::mt19937& random, const std::vector<std::string>& names)
{
    static const char* const values[] = {
        "0",           "1",    "-1",  "1e308", "nan",       "inf",  "2147483648",
        "&amp;",       "&#0;", "\"'", "<a>",   "",          "x",    "8",
        "-2147483649", "0x7F", "On",  "1.5",   "&unknown;", "\xC3", "9999999999999999999999"};
    std::string text = random() % 2 == 0 ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>" : "";
    std::vector<std::string> open;
    for (int i = 0, n = 1 + static_cast<int>(random() % 40); i < n; ++i)
    {
        if (!open.empty() && random() % 3 == 0)
        {
            if (random() % 8 != 0)  // sometimes a closing tag goes missing
                text += "</" + open.back() + ">";
            open.pop_back();
            continue;
        }
        const std::string& name = names[random() % names.size()];
        text += "<" + name;
        for (int a = 0, attributes = static_cast<int>(random() % 6); a < attributes; ++a)
            text += " " + names[random() % names.size()] + "=\"" + values[random() % std::size(values)] + "\"";
        if (random() % 2 == 0)
        {
            text += "/>";
            continue;
        }
        text += ">";
        open.push_back(name);
    }
    while (!open.empty() && random() % 4 != 0)
    {
        text += "</" + open.back() + ">";
        open.pop_back();
    }
    return text;
}

// Texts of one clipboard format: its good copy damaged in every way MutateBytes knows, cut and
// doubled, deeply nested, 8 MB long, and random mark-up with the copy's names.
inline std::vector<std::string> ClipboardTexts(const std::string& good, const std::string& rootName,
                                               const std::vector<std::string>& names, uint32_t seed, int count)
{
    std::vector<std::string> texts = {
        "",
        " ",
        "<",
        rootName,
        "<" + rootName,
        "<" + rootName + "><" + rootName + ">",
        good.substr(0, good.size() / 2),
        good + good,
        std::string(size_t(8) << 20, '<'),
        "<" + rootName + ">" + std::string(size_t(8) << 20, ' ') + "</" + rootName + ">",
    };
    std::string deep;
    for (int i = 0; i < 40000; ++i)
        deep += "<" + rootName + ">";
    texts.push_back(deep);
    std::mt19937 random(seed);
    const std::vector<uint8_t> bytes(good.begin(), good.end());
    std::vector<std::string> all = names;
    all.push_back(rootName);
    for (int i = 0; i < count; ++i)
    {
        if (i % 3 == 2)
        {
            texts.push_back(RandomXml(random, all));
            continue;
        }
        const std::vector<uint8_t> damaged = KBadInput::MutateBytes(bytes, random);
        texts.emplace_back(damaged.begin(), damaged.end());
    }
    return texts;
}

// States for the host's load: the good one truncated, bit-flipped and mutated inside its
// compression, 8 MB of plain text, a zlib bomb, deep nesting, many elements, and random mark-up.
inline std::vector<std::vector<uint8_t>> States(const std::vector<uint8_t>& good, uint32_t seed, int count)
{
    const std::string text = KProduct::StateText(good);
    std::vector<std::vector<uint8_t>> states = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3)),
        KProduct::PlainState(text.substr(0, text.size() / 2)),
        KProduct::PlainState("<?xml version=\"1.0\"?><settings>" + std::string(size_t(8) << 20, ' ') + "</settings>"),
        KProduct::CompressedState("<settings>" + std::string(size_t(64) << 20, 'x') + "</settings>"),
    };
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<settings>";
    states.push_back(KProduct::PlainState(deep));
    states.push_back(KProduct::CompressedState(deep));
    std::mt19937 random(seed);
    static const std::vector<std::string> names = {
        "settings",   "Band", "band",  "Bands", "MultiParameters", "MultiParameter", "Controllers",
        "Controller", "Name", "Value", "AGC",   "upsampling",      "BankCount",      "Analyzer"};
    for (int i = 0; i < count; ++i)
    {
        switch (i % 4)
        {
        case 0: states.push_back(KBadInput::MutateBytes(good, random)); break;
        case 1: states.push_back(KBadInput::Mutate(good, random)); break;
        case 2: states.push_back(KProduct::PlainState(RandomXml(random, names))); break;
        default: states.push_back(KProduct::CompressedState(RandomXml(random, names))); break;
        }
    }
    return states;
}

}  // namespace KHostile
