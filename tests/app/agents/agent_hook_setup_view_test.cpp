// The hook set-up sheet as a person uses it: the agent picker changes the settings file, the JSON, the copy
// button and the Codex block together and the sheet's height with them, the JSON section keeps its state,
// both copy buttons replace the clipboard with exactly their text, and Escape closes the sheet.

#include "offscreen_application.hpp"

#include "agents/agent_hook_setup.hpp"
#include "agents/agent_hook_setup_view.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/segmented_picker.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

namespace pv {
namespace {

class AgentHookSheet : public test::OffscreenApplicationTest {
protected:
    static void pick(AgentHookSetupView& sheet, int index) {
        SegmentedPicker* picker = sheet.picker();
        const int width = picker->width() / static_cast<int>(picker->segments().size());
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(width * index + width / 2, picker->height() / 2));
        processEvents();
    }
    static const std::string executable;
};

const std::string AgentHookSheet::executable = "/opt/pulse vorix/bin/pulsevorix";

TEST_F(AgentHookSheet, ThePickerSwitchesPathJsonButtonAndCodexBlockTogether) {
    AgentHookSetupView sheet(executable);
    sheet.show();
    processEvents();
    EXPECT_EQ(sheet.titleLabel()->text(), "Agent status hooks");
    EXPECT_EQ(sheet.picker()->segments(), (QStringList{"Codex", "Claude", "Devin"}));

    const struct {
        int index;
        const char* provider;
        const char* path;
        const char* copy;
        bool codex;
        int height;
        bool expanded; // the JSON section on arrival: expanded on Devin, it stays so
    } cases[] = {
        {0, "Codex", "~/.codex/hooks.json", "Copy Codex hook JSON", true, 640, false},
        {2, "Devin", "~/.config/devin/config.json", "Copy Devin hook JSON", false, 540, false},
        {1, "Claude", "~/.claude/settings.json", "Copy Claude hook JSON", false, 540, true},
        {0, "Codex", "~/.codex/hooks.json", "Copy Codex hook JSON", true, 640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        pick(sheet, c.index);
        EXPECT_EQ(sheet.provider(), c.provider);
        EXPECT_TRUE(sheet.explanationLabel()->text().contains(QStringLiteral(" existing %1 without ").arg(c.path)));
        EXPECT_TRUE(sheet.explanationLabel()->text().endsWith(
            "through a local session-bus signal. It discards the full prompt and does not read transcripts."));
        EXPECT_EQ(sheet.jsonText()->toPlainText(),
                  QString::fromStdString(*AgentHookSetup::configuration(executable, c.provider)));
        EXPECT_EQ(sheet.copyButton()->text(), c.copy);
        EXPECT_EQ(sheet.codexBlock()->isVisible(), c.codex);
        EXPECT_EQ(sheet.height(), c.height);
        EXPECT_EQ(sheet.width(), 640);
        EXPECT_EQ(sheet.jsonSection()->isExpanded(), c.expanded);
        if (c.index == 2) sheet.jsonSection()->toggle()->click();
    }
    EXPECT_TRUE(sheet.jsonSection()->isExpanded());
    EXPECT_TRUE(sheet.jsonText()->isVisible());
    // The Codex note shows its commands as code, without the backquotes, and no line of it ends inside a
    // command: at every width the note could be given, each command lies whole on one line.
    EXPECT_FALSE(sheet.codexNote()->text().contains(QLatin1Char('`')));
    QTextDocument note;
    note.setDocumentMargin(0);
    note.setDefaultFont(sheet.codexNote()->font());
    QTextOption wrap = note.defaultTextOption();
    wrap.setWrapMode(QTextOption::WordWrap);
    note.setDefaultTextOption(wrap);
    note.setHtml(sheet.codexNote()->text());
    const auto plain = [](QString text) { return text.remove(QChar(0x2060)).replace(QChar(QChar::Nbsp), QLatin1Char(' ')); };
    for (const char* command : {"/status", "codex --no-daemon", "codex resume --no-daemon"}) {
        EXPECT_TRUE(plain(note.toPlainText()).contains(QLatin1String(command))) << command;
        for (int width = 120; width <= 640; width += 3) {
            note.setTextWidth(width);
            // Lays the note out at that width (a document lays out only when measured).
            ASSERT_GT(note.documentLayout()->documentSize().height(), 0);
            bool whole = false;
            for (QTextBlock block = note.begin(); block.isValid(); block = block.next())
                for (int i = 0; i < block.layout()->lineCount(); ++i) {
                    const QTextLine line = block.layout()->lineAt(i);
                    whole = whole || plain(block.text().mid(line.textStart(), line.textLength())).contains(QLatin1String(command));
                }
            EXPECT_TRUE(whole) << command << " at " << width;
        }
    }
}

TEST_F(AgentHookSheet, EachLineOfTheJsonStaysWholeAndALongCommandScrolls) {
    // A long install path: the command line is far wider than the sheet.
    const std::string deep = "/home/someone/projects/tools/builds/release-candidate/pulse-vorix/out/bin/pulsevorix";
    AgentHookSetupView sheet(deep);
    sheet.resize(640, 640);
    sheet.show();
    sheet.jsonSection()->toggle()->click();
    processEvents();
    QPlainTextEdit* json = sheet.jsonText();
    ASSERT_TRUE(json->isVisible());
    int lines = 0;
    for (QTextBlock block = json->document()->begin(); block.isValid(); block = block.next(), ++lines) {
        // Lays the block out (a plain text edit lays out only what it shows).
        json->document()->documentLayout()->blockBoundingRect(block);
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    EXPECT_EQ(lines, json->toPlainText().count(QLatin1Char('\n')) + 1);
    // The rest of the command is reached by scrolling sideways.
    EXPECT_GT(json->horizontalScrollBar()->maximum(), 0);
    json->horizontalScrollBar()->setValue(json->horizontalScrollBar()->maximum());
    EXPECT_GT(json->horizontalScrollBar()->value(), 0);
}

TEST_F(AgentHookSheet, CopyButtonsReplaceTheClipboardWithExactlyTheirText) {
    AgentHookSetupView sheet(executable);
    sheet.show();
    processEvents();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("something the user copied before"));
    sheet.copyResumeButton()->click();
    EXPECT_EQ(clipboard->text(), "codex resume --no-daemon");
    pick(sheet, 1);
    sheet.copyButton()->click();
    EXPECT_EQ(clipboard->text().toStdString(), *AgentHookSetup::configuration(executable, "Claude"));
}

TEST_F(AgentHookSheet, APathThatIsNotTextShowsAndCopiesTheFixedMessage) {
    AgentHookSetupView sheet(std::string("/opt/pulse\xff/pulsevorix"));
    sheet.show();
    processEvents();
    EXPECT_EQ(sheet.jsonText()->toPlainText(), "Unable to prepare hook JSON.");
    sheet.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Unable to prepare hook JSON.");
}

TEST_F(AgentHookSheet, EscapeClosesItAndReturnPressesNoButton) {
    AgentHookSetupView sheet(executable);
    sheet.open();
    processEvents();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

} // namespace
} // namespace pv
