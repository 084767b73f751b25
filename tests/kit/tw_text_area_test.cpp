// The growing text area where people meet it, the Ask AI card and the feedback sheet: at every width it
// settles after a bounded number of layout rounds, shows every line it holds or its scroll bar, and keeps
// answering while someone types.

#include "build_fonts.hpp"
#include "footer/tw_ask_ai.hpp"
#include "footer/tw_feedback_form.hpp"
#include "footer/tw_studio_footer.hpp"
#include "footer/tw_url_opener.hpp"
#include "kit/tw_button.hpp"
#include "kit/tw_theme.hpp"
#include "offscreen_application.hpp"

#include <QDialog>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tw {
namespace {

// Counts the layout requests and resizes that reach any widget of one window.
class LayoutTraffic : public QObject {
public:
    explicit LayoutTraffic(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~LayoutTraffic() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Delivers what is posted, round after round, until a round brings no layout traffic; false when
    // `rounds` were not enough.
    bool settles(int rounds = 40) {
        for (int round = 0; round < rounds; ++round) {
            events_ = 0;
            QCoreApplication::processEvents();
            if (events_ == 0) return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if ((type == QEvent::LayoutRequest || type == QEvent::Resize) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            ++events_;
        return false;
    }

private:
    QWidget* window_;
    int events_ = 0;
};

// The lines the area's own document is laid out in now.
int laidOutLines(const QPlainTextEdit& area) {
    int lines = 0;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

// What a person sees: every line the text is laid out in, or the scroll bar.
void expectWholeOrScrolling(const TWTextArea& area, int minimum, int maximum, const std::string& where) {
    const int lines = laidOutLines(area);
    const QMargins m = area.contentsMargins();
    EXPECT_EQ(area.height(), area.shownLines() * area.lineHeight() + m.top() + m.bottom() + 2 * area.frameWidth() + 2)
        << where;
    if (area.verticalScrollBar()->isVisible()) {
        EXPECT_GT(lines, maximum) << where;
        EXPECT_EQ(area.shownLines(), maximum) << where;
    } else {
        EXPECT_LE(lines, maximum) << where;
        EXPECT_EQ(area.shownLines(), std::clamp(lines, minimum, maximum)) << where;
    }
}

class TextArea : public pv::test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(pv::test::registerBuildFonts());
        previous_ = twSetURLOpener([](const QUrl&) {});
    }
    void TearDown() override { twSetURLOpener(previous_); }

private:
    TWURLOpener previous_;
};

TEST_F(TextArea, TheAskAICardSettlesAtEveryWidthWithEveryLineOrItsScrollBar) {
    const QString defaultQuestion = TWAskAI("Orbit", "https://orbit.example").question()->toPlainText();
    const QString paragraph = QStringLiteral(
        "Why does the build slow down after lunch, when the fans spin up and the editor starts to stutter while "
        "indexing? It happens every day around two, and a reboot only helps for an hour or so. ");
    const QStringList texts{
        defaultQuestion,
        paragraph + paragraph,
        QStringLiteral("one\ntwo\nthree\nfour"),
        QStringLiteral("/home/someone/projects/") + QString(160, QLatin1Char('x')),
        QString(),
    };
    QWidget window;
    twTheme(&window, TWPalette::base());
    auto* column = new QVBoxLayout(&window);
    auto* card = new TWAskAI("Orbit", "https://orbit.example", &window);
    column->addWidget(card);
    column->addStretch(1);
    window.show();
    LayoutTraffic traffic(&window);
    for (const QString& text : texts) {
        card->question()->setPlainText(text);
        for (int width = 250; width <= 700; ++width) {
            window.resize(width, 700);
            const std::string where = text.left(24).toStdString() + " at " + std::to_string(width);
            ASSERT_TRUE(traffic.settles()) << where;
            expectWholeOrScrolling(*card->question(), 2, 5, where);
        }
    }
}

TEST_F(TextArea, TheFeedbackSheetTakesSixHundredTypedCharactersAndStaysResponsive) {
    // Nothing is sent: the sheet is only typed into.
    struct Unused : TWHTTPTransport {
        void send(const TWHTTPRequest&, QObject*, std::function<void(Answer)>) override { ADD_FAILURE(); }
    };
    const auto transport = std::make_shared<Unused>();
    TWFooterOptions options;
    options.product = "Brisklet";
    options.url = "https://brisklet.example";
    options.capture = TWCapture::off;
    TWStudioFooter footer(options, transport);
    twTheme(&footer, TWPalette::base());
    footer.feedbackButton()->click();
    ASSERT_NE(footer.form(), nullptr);
    QDialog* sheet = footer.sheet();
    ASSERT_EQ(sheet->width(), 500);
    LayoutTraffic traffic(sheet);
    ASSERT_TRUE(traffic.settles());

    TWTextArea* details = footer.form()->details();
    details->setFocus();
    const QString sentence = QStringLiteral("The export stalls at ninety percent, then the window greys out. ");
    QString typed;
    for (int i = 0; i < 600; ++i) {
        const QChar c = sentence[i % sentence.size()];
        QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(details, &press);
        typed += c;
        ASSERT_TRUE(traffic.settles()) << "after " << i + 1 << " characters";
    }
    EXPECT_EQ(details->toPlainText(), typed);
    expectWholeOrScrolling(*details, 4, 10, "typed");
    EXPECT_TRUE(details->verticalScrollBar()->isVisible());
    sheet->close();
}

TEST_F(TextArea, TypedPastItsMaximumEveryLineStartsInsideTheViewport) {
    // The bar turning on narrows the viewport under a cursor at the end of the longest line: no line may be
    // left scrolled sideways, its first letters cut off at the left edge.
    QWidget window;
    twTheme(&window, TWPalette::base());
    auto* column = new QVBoxLayout(&window);
    auto* area = new TWTextArea(2, 4, &window);
    column->addWidget(area);
    column->addStretch(1);
    window.resize(320, 400);
    window.show();
    LayoutTraffic traffic(&window);
    ASSERT_TRUE(traffic.settles());
    area->setFocus();
    const QString sentence = QStringLiteral("Indexing stalls whenever the backup starts and the fans spin up. ");
    int linesPastMaximum = 0;
    for (int i = 0; i < 400 && linesPastMaximum < 3; ++i) {
        const QChar c = sentence[i % sentence.size()];
        QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(area, &press);
        ASSERT_TRUE(traffic.settles());
        const int lines = laidOutLines(*area);
        if (lines <= 4) continue;
        linesPastMaximum = lines - 4;
        const QRect viewport = area->viewport()->rect();
        for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
            for (int l = 0; l < block.layout()->lineCount(); ++l) {
                QTextCursor start(block);
                start.setPosition(block.position() + block.layout()->lineAt(l).textStart());
                const QRect glyph = area->cursorRect(start);
                // Lines scrolled out above or below are not looked at; a line's place across is.
                if (glyph.bottom() < viewport.top() || glyph.top() > viewport.bottom()) continue;
                EXPECT_GE(glyph.left(), viewport.left()) << "line " << l << " after " << i + 1 << " characters";
            }
        EXPECT_EQ(area->horizontalScrollBar()->value(), 0) << "after " << i + 1 << " characters";
    }
    EXPECT_EQ(linesPastMaximum, 3);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
}

} // namespace
} // namespace tw
