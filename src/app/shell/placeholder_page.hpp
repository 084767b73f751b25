#pragma once

// What the detail column shows for a destination whose page this program does not have yet: the page's name
// and one plain sentence, on the fog background.

#include <QWidget>

namespace pv {

class PlaceholderPage : public QWidget {
public:
    PlaceholderPage(const QString& destination, QWidget* parent = nullptr);
    const QString& destination() const { return destination_; }

private:
    QString destination_;
};

} // namespace pv
