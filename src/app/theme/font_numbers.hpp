#pragma once

// The few fonts a text cache uses, by number: comparing a handful of fonts is cheaper than keying each entry
// by the font's description.

#include <QFont>

#include <vector>

namespace pv {

class FontNumbers {
public:
    // The number of `font`. When the table is full it starts afresh and calls `forget` first: the numbers
    // handed out before mean nothing any more, so neither does anything kept under them.
    template <class Forget> int of(const QFont& font, Forget forget) {
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i] == font) return static_cast<int>(i);
        if (fonts_.size() >= maximumFonts) {
            forget();
            fonts_.clear();
        }
        fonts_.push_back(font);
        return static_cast<int>(fonts_.size()) - 1;
    }

    void clear() { fonts_.clear(); }

private:
    static constexpr std::size_t maximumFonts = 16;
    std::vector<QFont> fonts_;
};

} // namespace pv
