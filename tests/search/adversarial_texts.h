// Texts and patterns that defeat a candidate filter: every position passes
// the probes (a pattern of a text's own bytes, a periodic pattern in text of
// its period), with a hit planted where a test wants one. Shared by the
// differential tests of the matcher, the chunk scan and the block scan.
#pragma once
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "search/casefold.h"

struct AdversarialCase {
    std::string name;
    std::string text;     // before any hit is planted
    std::string pattern;  // as the search is given it
    bool caseSensitive;
};

inline std::string Repeated(const std::string& unit, size_t times) {
    std::string s;
    for (size_t k = 0; k < times; ++k) s += unit;
    return s;
}

// The unit repeated to size bytes, a line feed every lineLength bytes (0: none).
inline std::string PeriodicText(const std::string& unit, size_t size, size_t lineLength) {
    std::string s;
    while (s.size() < size) s += unit;
    s.resize(size);
    if (lineLength > 0)
        for (size_t i = lineLength - 1; i < size; i += lineLength) s[i] = '\n';
    return s;
}

// Letters flipped to the other case at random, so that a folded search sees
// the pattern's classes in both cases.
inline void FlipCases(std::string& s, unsigned seed) {
    std::mt19937 random(seed);
    for (char& c : s)
        if (random() % 2) {
            const BYTE b = BYTE(c);
            c = char(CharIsUpper(b) ? CharToLower(b) : CharIsLower(b) ? CharToUpper(b) : b);
        }
}

// Random bytes of a few letters.
inline std::string RandomText(const std::string& letters, size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(size, ' ');
    for (char& c : s) c = letters[random() % letters.size()];
    return s;
}

inline std::vector<AdversarialCase> AdversarialCases(size_t size) {
    std::vector<AdversarialCase> cases;
    // Candidates fail at varying indices: refining the filter does not help.
    for (size_t length : {6, 20, 45})
        cases.push_back({"random ab " + std::to_string(length), RandomText("ab", size, unsigned(length)),
                         RandomText("ab", length, unsigned(length) + 1), true});
    for (size_t length : {2, 3, 4, 8, 17, 33, 64, 80})
        cases.push_back({"a..ab " + std::to_string(length), PeriodicText("a", size, 1000),
                         Repeated("a", length - 1) + "b", true});
    for (size_t k : {1, 2, 5, 20})
        cases.push_back({"(abc)^" + std::to_string(k) + " acb", PeriodicText("abc", size, 999),
                         Repeated("abc", k) + "acb", true});
    // Longer than the lines: every candidate fails at its line's end.
    cases.push_back({"(abc)^70 over lines of 200", PeriodicText("abc", size, 200), Repeated("abc", 70), true});
    cases.push_back({"(ab)^40 over lines of 50", PeriodicText("ab", size, 50), Repeated("ab", 40), true});
    cases.push_back({"(abcd)^30 over lines of 99", PeriodicText("abcd", size, 99), Repeated("abcd", 30), true});
    cases.push_back({"(ab)^9 b", PeriodicText("ab", size, 0), Repeated("ab", 9) + "b", true});
    cases.push_back({"aab in ab..", PeriodicText("ab", size, 0), "abababaabab", true});
    cases.push_back({"e e e", PeriodicText("e", size, 100), "e e e", true});
    cases.push_back({"1 byte", PeriodicText("a", size, 1000), "b", true});
    cases.push_back({"a 1 byte of the text", PeriodicText("ab", size, 0), "a", true});
    // Folded: the text's letters in both cases, the pattern's too.
    const size_t sensitive = cases.size();
    for (size_t c = 0; c < sensitive; ++c) {
        AdversarialCase folded = cases[c];
        folded.name += " folded";
        folded.caseSensitive = false;
        FlipCases(folded.text, unsigned(c));
        FlipCases(folded.pattern, unsigned(c) + 1000);
        cases.push_back(folded);
    }
    return cases;
}

// The case's text with its pattern written at each of the offsets (those
// that fit), its case flipped in a folded case's text.
inline std::string WithHits(const AdversarialCase& c, const std::vector<size_t>& offsets) {
    std::string text = c.text;
    std::string hit = c.pattern;
    if (!c.caseSensitive) FlipCases(hit, 7);
    for (size_t at : offsets)
        if (at + hit.size() <= text.size()) text.replace(at, hit.size(), hit);
    return text;
}
