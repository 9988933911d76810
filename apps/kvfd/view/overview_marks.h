// The pager's marks as lines of the overview strip: drawn across the whole
// strip in a colour of their own, over the matches.
#pragma once
#include "overview_strip.h"
#include "pager_navigation.h"

constexpr logscan::Rgb kOverviewMarkColour{40, 110, 230};

class MarksInOverview final : public OverviewLines {
public:
    explicit MarksInOverview(const PagerNavigation& pager) : pager_(pager) {}
    std::vector<int64_t> Lines() const override { return pager_.MarkedLines(); }
    logscan::Rgb Colour() const override { return kOverviewMarkColour; }

private:
    const PagerNavigation& pager_;
};
