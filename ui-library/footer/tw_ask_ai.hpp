#pragma once

// The footer's "Ask AI" card: an editable question about the product, prefilled, and one round button
// per assistant with its mark; a press opens that assistant's web chat with the question in the
// browser. The kit itself sends nothing.

#include "footer/tw_assistant.hpp"

#include <QAbstractButton>
#include <QWidget>

namespace tw {

class TWTextArea;

class TWAssistantButton : public QAbstractButton {
public:
    TWAssistantButton(TWAssistant assistant, QWidget* parent = nullptr);
    TWAssistant assistant() const { return assistant_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    TWAssistant assistant_;
};

class TWAskAI : public QWidget {
public:
    TWAskAI(const QString& product, const QString& url, QWidget* parent = nullptr);

    TWTextArea* question() const { return question_; }
    const std::vector<TWAssistantButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TWTextArea* question_;
    std::vector<TWAssistantButton*> buttons_;
};

} // namespace tw
