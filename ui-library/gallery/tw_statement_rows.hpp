#pragma once

// A list of short statements about a product, one per row: a bold title, an explanatory text and an
// optional status word (in the brand colour when the row is on), between thin rules. A row is laid out
// on one line (title column 200 px, status column 120 px) when that fits with every text on one line and
// the row is at least 620 px wide; otherwise its title and status share a line above the text.

#include <QHashFunctions>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace tw {

class TWLabel;
class TWText;

struct TWStatementRow {
    QString title;
    QString body;
    std::optional<QString> status;
    bool on = false;

    TWStatementRow(QString title, QString body, std::optional<QString> status = std::nullopt, bool on = false)
        : title(std::move(title)), body(std::move(body)), status(std::move(status)), on(on) {}
    // Rows are told apart by their titles.
    const QString& id() const { return title; }
    bool operator==(const TWStatementRow&) const = default;
};

enum class TWStatementLayout { wide, compact };

// The wide layout's ideal width: the title column, the text on one line and the status column, never
// below 620.
double wideStatementWidth(double bodyIdealWidth, bool hasStatus);
TWStatementLayout chooseStatementLayout(double bodyIdealWidth, bool hasStatus, double offered);

class TWStatementRowView : public QWidget {
public:
    explicit TWStatementRowView(TWStatementRow row, QWidget* parent = nullptr);

    const TWStatementRow& row() const { return row_; }
    TWStatementLayout layoutFor(int width) const;
    TWStatementLayout currentLayout() const { return layoutFor(width()); }
    TWText* title() const { return title_; }
    TWText* body() const { return body_; }
    TWLabel* status() const { return status_; }

    static constexpr int padding = 22;
    static constexpr int titleColumn = 200;
    static constexpr int statusColumn = 120;
    static constexpr int columnSpacing = 24;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QRect title, body, status;
        int height = 0;
    };
    Placement place(int width) const;

    TWStatementRow row_;
    TWText* title_;
    TWText* body_;
    TWLabel* status_ = nullptr;
    QWidget* rule_;
};

class TWStatementRows : public QWidget {
public:
    explicit TWStatementRows(std::vector<TWStatementRow> rows, QWidget* parent = nullptr);
    const std::vector<TWStatementRowView*>& rowViews() const { return views_; }

private:
    std::vector<TWStatementRowView*> views_;
};

} // namespace tw

template <>
struct std::hash<tw::TWStatementRow> {
    std::size_t operator()(const tw::TWStatementRow& r) const noexcept {
        return qHash(r.title) ^ (qHash(r.body) << 1) ^ (r.status ? qHash(*r.status) << 2 : 0) ^ std::size_t(r.on);
    }
};
