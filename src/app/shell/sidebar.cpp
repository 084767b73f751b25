/*
 * Builds the sidebar's column from top to bottom in the constructor and then keeps it in step with
 * two models. Change signals of the models lead to small slots or lambdas that read the current
 * value back from the model, and each of them also has its value read once during construction,
 * because a value set earlier sends no signal. What the user does leaves in two ways: a chosen
 * symptom is written to the diagnosis model, while the trigger and the navigation entries only
 * emit signals. The highlighted entry is set by showDestination(), not by the click handler.
 */
#include "shell/sidebar.hpp"

#include "diagnosis/diagnosis_view_model.hpp"
#include "kit/tw_symbols.hpp"
#include "live/model/live_view_model.hpp"
#include "records/follow_up.hpp"
#include "shell/dashboard_routing.hpp"
#include "shell/navigation_item.hpp"
#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_artwork.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/help_overlay.hpp"
#include "widgets/measured_label.hpp"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pv {

namespace {

// The pixel size replaces the size the platform font comes with, so text keeps its proportion to
// the pixel margins and fixed heights used below.
QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

constexpr int captionPixels = 10;

// palette() gives a copy, so the colour takes effect only through setPalette(). The other roles
// keep what the label had.
void paintText(QLabel* label, const tw::TWColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    label->setPalette(palette);
}

// A section heading: the heading in lower case, in the palette's display font at 10 px.
QLabel* navigationHeading(const QString& heading, QWidget* parent) {
    auto* label = new QLabel(heading.toLower(), parent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamily(PulseTheme::palette().displayFont);
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(font);
    paintText(label, PulseTheme::secondaryInk);
    label->setContentsMargins(10, 4, 10, 4);
    return label;
}

// The footer lines wrap, and the window lays out again whenever the observation count changes: each line
// keeps the heights it measured.
QLabel* footerLine(const QString& text, QWidget* parent) {
    auto* label = new MeasuredLabel(text, parent);
    label->setFont(systemFont(captionPixels));
    label->setWordWrap(true);
    paintText(label, PulseTheme::secondaryInk);
    return label;
}

} // namespace

Sidebar::Sidebar(DiagnosisViewModel& diagnosis, LiveViewModel& live, QWidget* parent)
    : QWidget(parent), diagnosis_(diagnosis), live_(live) {
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    auto* column = new QVBoxLayout(this);
    // The side margins take 30 px together, so the content is 160 px wide at the minimum width of
    // 190 and 190 px at the maximum of 220.
    column->setContentsMargins(15, 0, 15, 16);
    column->setSpacing(12);

    // Brand row.
    auto* brand = new QHBoxLayout;
    brand->setSpacing(9);
    brand->setContentsMargins(0, 20, 0, 10);
    auto* mark = new VorixArtwork(true, 5, this);
    mark->setFixedSize(24, 24);
    auto* name = new QLabel(shell_texts::brandName, this);
    QFont nameFont = systemFont(17, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    name->setFont(nameFont);
    paintText(name, PulseTheme::ink);
    brand->addWidget(mark);
    brand->addWidget(name, 1);
    column->addLayout(brand);

    // The one-click diagnosis trigger; never disabled (the controller ignores a mark while it records).
    feelsSlow_ = new VorixButton(shell_texts::feelsSlowNow, true, this);
    feelsSlow_->setIcon(tw::TWSymbols::icon(QStringLiteral("waveform.path.ecg"),
                                            VorixButton::look({.prominent = true}).label.toQColor()));
    feelsSlow_->setAccessibleName(shell_texts::feelsSlowNowAccessible);
    feelsSlow_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    feelsSlow_->setFixedHeight(28);
    feelsSlow_->setMinimumWidth(0);
    visibleHelp(feelsSlow_, shell_texts::feelsSlowNowHelp);
    // Signal to signal: the press is passed on and diagnosis_ is not touched here. A recording
    // that follows comes back through recordingChanged.
    connect(feelsSlow_, &QAbstractButton::clicked, this, &Sidebar::feelsSlowPressed);
    column->addWidget(feelsSlow_);

    // Symptom picker, its title above it so the longest symptom fits the sidebar.
    auto* picker = new QVBoxLayout;
    picker->setSpacing(4);
    auto* pickerTitle = new QLabel(shell_texts::symptomTitle, this);
    pickerTitle->setFont(systemFont(captionPixels));
    paintText(pickerTitle, PulseTheme::secondaryInk);
    symptoms_ = new QComboBox(this);
    symptoms_->setFont(systemFont(captionPixels));
    symptoms_->setAccessibleName(shell_texts::symptomTitle);
    for (const auto symptom : enumCases<ReportedSymptom>())
        {
        // A string_view need not end in a null character, so the length is handed over with the
        // pointer.
        const std::string_view text = displayText(symptom);
        // The enum value travels as the item's data. Lookups go through it in both directions, so
        // the row number never has to equal the enum value.
        symptoms_->addItem(QString::fromUtf8(text.data(), qsizetype(text.size())), static_cast<int>(symptom));
    }
    symptoms_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With the size policy below, the width hint comes from 8 characters instead of the longest
    // symptom, which could otherwise push the column past its maximum width.
    symptoms_->setMinimumContentsLength(8);
    symptoms_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->addWidget(pickerTitle);
    picker->addWidget(symptoms_);
    column->addLayout(picker);
    // activated fires for a choice by the user and not for setCurrentIndex(), so the update from
    // the model below is not written back to it.
    connect(symptoms_, &QComboBox::activated, this, [this](int index) {
        diagnosis_.setSelectedSymptom(static_cast<ReportedSymptom>(symptoms_->itemData(index).toInt()));
    });
    connect(&diagnosis_, &DiagnosisViewModel::selectedSymptomChanged, this, [this] {
        symptoms_->setCurrentIndex(symptoms_->findData(static_cast<int>(diagnosis_.selectedSymptom())));
    });
    // Shows the symptom the model already holds. findData() gives -1 for a value without a row,
    // which leaves the picker with nothing selected.
    symptoms_->setCurrentIndex(symptoms_->findData(static_cast<int>(diagnosis_.selectedSymptom())));
    connect(&diagnosis_, &DiagnosisViewModel::recordingChanged, this, &Sidebar::showRecording);
    showRecording();

    // Navigation.
    auto* navigation = new QVBoxLayout;
    navigation->setSpacing(5);
    bool first = true;
    for (const SidebarSection& section : sidebarSections()) {
        QLabel* heading = navigationHeading(section.heading, this);
        // Headings after the first get 13 px above instead of 4, which sets each section apart
        // from the entries before it.
        if (!first) heading->setContentsMargins(10, 4 + 9, 10, 4);
        first = false;
        navigation->addWidget(heading);
        for (const SidebarEntry& entry : section.entries) {
            auto* item = new NavigationItem(entry.title, entry.symbol, this);
            // The title is copied into the lambda, which outlives the loop variable it comes from.
            connect(item, &QAbstractButton::clicked, this, [this, title = entry.title] { emit destinationPicked(title); });
            entries_.push_back(item);
            navigation->addWidget(item);
        }
    }
    column->addLayout(navigation);
    column->addSpacing(12);
    // The stretch takes the spare height and holds the footer at the bottom. The 12 px before it
    // stay as the smallest gap when there is no height to spare.
    column->addStretch(1);

    // Footer.
    auto* footer = new QVBoxLayout;
    footer->setSpacing(7);
    footer->addWidget(footerLine(shell_texts::footerPlace, this));
    // Created empty; showObservations() at the end of the constructor gives it its first text.
    observations_ = footerLine({}, this);
    footer->addWidget(observations_);
    column->addLayout(footer);
    connect(&live_, &LiveViewModel::recentEvidenceCountChanged, this, &Sidebar::showObservations);
    showObservations();
}

// Each entry is told its state, so the one selected before is cleared in the same pass.
void Sidebar::showDestination(const QString& destination) {
    for (NavigationItem* item : entries_) item->setSelected(item->title() == destination);
}

// Locks the user's choice while a recording runs. A change made in the model still shows, since a
// disabled combo box accepts setCurrentIndex().
void Sidebar::showRecording() { symptoms_->setEnabled(!diagnosis_.isRecording()); }

void Sidebar::showObservations() {
    observations_->setText(shell_texts::footerObservations(live_.state().recentEvidenceCount));
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

} // namespace pv
