// The pager's marks as lines of the overview strip: drawn across the whole
// strip in a colour of their own, over the matches.
#pragma once
#include "overview_strip.h"
#include "pager_navigation.h"

constexpr logscan::Rgb kOverviewMarkColour{40, 110, 230};

class MarksInOverview final : public OverviewLines {
public:
    explicit MarksInOverview(const PagerNavigation& pager) : pager_(pager) {}
    std::vector<int64_t> Lines() const override {
        const std::vector<int32_t> marked = pager_.MarkedLines();
        return {marked.begin(), marked.end()};
    }
    logscan::Rgb Colour() const override { return kOverviewMarkColour; }

private:
    const PagerNavigation& pager_;
};
