// The kit gallery: each kit palette with its section header, status pills, buttons in every state and a
// card; the application's palette and its own controls in every state; the artwork and the symbols; then
// the dashboard widgets, app shell, page frame and presentation sections on a light and a dark palette;
// the studio footer and its feedback sheet on both.
//   pv_kit_gallery                      shows the window
//   pv_kit_gallery --screenshot <png>   saves the whole gallery to a PNG and quits

#include "dashboard_gallery.hpp"
#include "footer_gallery.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_lede.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_status_pill.hpp"
#include "kit/tw_style.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_theme.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_artwork.hpp"
#include "theme/vorix_button.hpp"
#include "theme/vorix_resources.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>

namespace {

using tw::TWButton;
using tw::TWPalette;
using tw::TWStatusPill;

// Lays the items out from the left; the stretch at the end takes the spare width, so they are not
// spread apart. The new widget becomes the parent of each item, so callers can pass freshly made
// widgets and keep no pointer to them.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 10) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return w;
}

// Returns a button frozen in its pressed look. setDown changes the state without emitting
// pressed(), so the signal is emitted by hand to run whatever is connected to it. The press
// animation is then moved straight to its end, so a still picture does not catch it halfway.
TWButton* pressedButton(const QString& text, TWButton::Kind kind) {
    auto* button = new TWButton(text, kind);
    button->setDown(true);
    emit button->pressed();
    button->pressAnimation()->setCurrentTime(button->pressAnimation()->duration());
    return button;
}

// The flag only chooses which theme function runs; the contents are the same either way. The theme
// comes last, after all the children have been added.
QWidget* palettePanel(const QString& name, const TWPalette& palette, bool application) {
    auto* panel = new QWidget;
    panel->setMinimumWidth(500);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(16);
    layout->addWidget(new tw::TWSectionHeader(
        name, "Why it feels slow", QString("right now"),
        QString("One calm page that names the heaviest work and the evidence behind it."), Qt::AlignLeading,
        30));
    layout->addWidget(row({new TWStatusPill("idle", TWStatusPill::Tone::neutral),
                           new TWStatusPill("healthy", TWStatusPill::Tone::success),
                           new TWStatusPill("pressure", TWStatusPill::Tone::danger),
                           new TWStatusPill("warm", TWStatusPill::Tone::warning),
                           new TWStatusPill("live", TWStatusPill::Tone::brand)},
                          6));
    layout->addWidget(
        row({new TWButton("Start Capture", TWButton::Kind::brand),
             new TWButton("Export", TWButton::Kind::solid), new TWButton("Details", TWButton::Kind::outline),
             new TWButton("Learn more", TWButton::Kind::link)}));
    layout->addWidget(row(
        {pressedButton("Pressed", TWButton::Kind::brand), pressedButton("Pressed", TWButton::Kind::solid),
         pressedButton("Pressed", TWButton::Kind::outline), pressedButton("Pressed", TWButton::Kind::link)}));
    auto* card = new tw::TWCard(18);
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(
        new tw::TWSectionHeader(std::nullopt, "Card", std::nullopt, std::nullopt, Qt::AlignLeading, 20));
    card->contentLayout()->addWidget(new tw::TWLede("A bordered container with a soft shadow."));
    card->contentLayout()->addWidget(row({new TWStatusPill("12 processes", TWStatusPill::Tone::brand)}));
    layout->addWidget(card);
    layout->addStretch(1);
    if (application)
        pv::pulseTheme(panel, palette);
    else
        tw::twTheme(panel, palette);
    return panel;
}

QWidget* controlSheet() {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(24, 22, 24, 22);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    const char* columns[] = {"normal", "hover", "pressed", "disabled", "disabled + hover"};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(columns[c]), 0, c + 1);
    // Headings fill row 0 and row labels fill column 0, so each button sits one cell further down
    // and right than its loop indices. The prominent disabled button, for instance, has r = 0 and
    // c = 3 and lands in row 1, column 4. The last column combines two states: it is disabled by c
    // >= 3 and also marked for hover, which main applies later.
    for (int r = 0; r < 2; ++r) {
        const bool prominent = r == 0;
        grid->addWidget(new QLabel(prominent ? "prominent" : "plain"), r + 1, 0);
        for (int c = 0; c < 5; ++c) {
            auto* button = new pv::VorixButton(prominent ? "Start capture" : "Refresh", prominent);
            // Hovered once shown: hover starts over each time a control is shown.
            if (c == 1 || c == 4) button->setProperty("galleryHover", true);
            if (c == 2) button->setDown(true);
            if (c >= 3) button->setEnabled(false);
            grid->addWidget(button, r + 1, c + 1, Qt::AlignLeft);
        }
    }
    auto* withIcon = new pv::VorixButton("Export", false);
    withIcon->setIcon(tw::TWSymbols::icon("square.and.arrow.up", QColor::fromRgbF(0.42f, 0.79f, 0.62f)));
    grid->addWidget(new QLabel("with a symbol"), 3, 0);
    grid->addWidget(withIcon, 3, 1, Qt::AlignLeft);
    pv::pulseTheme(sheet);
    return sheet;
}

class SymbolGrid : public QWidget {
public:
    // The minimum equals the full grid, because painting places symbols by index and takes no
    // account of the widget's actual width. A smaller widget would cut off columns or rows.
    SymbolGrid() { setMinimumSize(sizeHint()); }
    QSize sizeHint() const override {
        const int n = tw::TWSymbols::names().size();
        // Adding 11 before dividing rounds the row count up: 24 names give 2 rows, 25 give 3. With
        // no names the height is 0.
        return {12 * cell, ((n + 11) / 12) * cell};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto names = tw::TWSymbols::names();
        p.setFont(tw::kitFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 9));
        for (int i = 0; i < names.size(); ++i) {
            // The index runs along a row of 12 and then down, so symbol 14 gets column 2, row 1
            // and its box starts at (192, 96). The column count must match the 12 in sizeHint.
            const QRect box((i % 12) * cell, (i / 12) * cell, cell, cell);
            tw::TWSymbols::paint(p, QRectF(box.center().x() - 14, box.top() + 8, 28, 28), names[i],
                                 QColor::fromRgbF(0.42f, 0.79f, 0.62f));
            p.setPen(QColor::fromRgbF(0.78f, 0.90f, 0.86f));
            // The symbol ends 36 pixels below the top of the box and the label starts at 42, so
            // they do not overlap. Names such as "square.and.arrow.up" have no spaces, so wrapping
            // is allowed at any character.
            p.drawText(box.adjusted(2, 42, -2, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                       names[i]);
        }
    }

private:
    static constexpr int cell = 96;
};

QWidget* artworkRow() {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(24, 12, 24, 12);
    auto* mark = new pv::VorixArtwork(true, 0);
    mark->setFixedSize(96, 96);
    layout->addWidget(mark);
    for (int topic = 0; topic < 9; ++topic) {
        auto* cell = new pv::VorixArtwork(false, topic);
        cell->setFixedSize(96, 96);
        layout->addWidget(cell);
    }
    // Repeats topic 4 at twice the width, so the same artwork can be compared in a square and in a
    // 2:1 frame.
    auto* wide = new pv::VorixArtwork(false, 4);
    wide->setFixedSize(192, 96);
    layout->addWidget(wide);
    layout->addStretch(1);
    pv::pulseTheme(w);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(new tw::TWStyle);
    const QStringList arguments = QApplication::arguments();
    const int shot = arguments.indexOf("--screenshot");

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    const std::pair<const char*, TWPalette> palettes[] = {
        {"base", TWPalette::base()},       {"baseDark", TWPalette::baseDark()},
        {"paper", TWPalette::paper()},     {"ink", TWPalette::ink()},
        {"hearth", TWPalette::hearth()},   {"signal", TWPalette::signal()},
        {"gallery", TWPalette::gallery()}, {"editorialDark", TWPalette::editorialDark()},
    };
    int i = 0;
    // Fills a grid of three columns in list order: index 4 goes to row 1, column 1. After eight
    // palettes the counter is left at 8, which puts the application's own panel in row 2, column 2
    // and completes the square. Adding a palette moves that panel along by one cell.
    for (const auto& [name, palette] : palettes) {
        grid->addWidget(palettePanel(name, palette, false), i / 3, i % 3);
        ++i;
    }
    grid->addWidget(palettePanel("PulseVorix", pv::PulseTheme::palette(), true), i / 3, i % 3);
    layout->addLayout(grid);
    layout->addWidget(controlSheet());
    layout->addWidget(artworkRow());
    auto* symbols = new QWidget;
    auto* symbolsLayout = new QVBoxLayout(symbols);
    symbolsLayout->setContentsMargins(24, 12, 24, 24);
    symbolsLayout->addWidget(new SymbolGrid);
    pv::pulseTheme(symbols);
    layout->addWidget(symbols);
    auto* widgets = new QHBoxLayout;
    widgets->setSpacing(0);
    widgets->addWidget(dashboardGallery("base", TWPalette::base()));
    widgets->addWidget(dashboardGallery("baseDark", TWPalette::baseDark()));
    layout->addLayout(widgets);
    layout->addWidget(footerGallery("base", TWPalette::base()));
    layout->addWidget(footerGallery("baseDark", TWPalette::baseDark()));
    pv::pulseTheme(content);

    QScrollArea window;
    window.setWindowTitle("PulseVorix kit gallery");
    // The scroll area takes ownership of the content. As a local declared after the application
    // object, it is destroyed first, so no widget outlives QApplication.
    window.setWidget(content);
    window.setWidgetResizable(true);
    window.resize(1560, 960);
    window.show();
    // Runs after show() because hover set earlier would be lost. It picks out the four buttons
    // that controlSheet marked; an unset property reads as false, so the others are skipped.
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    for (auto* button : content->findChildren<pv::VorixButton*>()) {
        if (!button->property("galleryHover").toBool()) continue;
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(button, &enter);
    }
    // indexOf gives -1 when the option is absent. If it is the last argument and has no path after
    // it, the window simply stays open as in a normal run.
    if (shot >= 0 && shot + 1 < arguments.size()) {
        // The delay lets the event loop run first, so pending layout and paint work can finish
        // before the grab. Capturing by reference is sound here because main's locals stay alive
        // while exec() runs.
        QTimer::singleShot(300, [&] {
            // The content is resized to its whole height, so the picture is not limited to what
            // the scroll area shows. Width is the larger of 1540 and the content's own hint.
            // heightForWidth gives -1 when height does not depend on width, and then the size
            // hint's height is used.
            const int width = std::max(1540, content->sizeHint().width());
            content->resize(width, content->heightForWidth(width) > 0 ? content->heightForWidth(width)
                                                                      : content->sizeHint().height());
            content->grab().save(arguments[shot + 1]);
            QApplication::quit();
        });
    }
    return application.exec();
}
