#pragma once
// The conditions of both statistics windows: six switches with their editors, the room and payee
// lists with their refresh icons, and the show style. The switches and the show style are kept in
// Config.ini under keys both windows share, so a change in one window is what the other shows next.
#include "stats/StatQueries.h"

#include <QWidget>
#include <memory>

namespace Ui {
class StatConditionsPanel;
}

class StatConditionsPanel : public QWidget {
    Q_OBJECT

public:
    // Positions of cbbShowStyle.
    enum ShowStyle { Figures = 0, Bar, Pie, Line, Area, Point };

    explicit StatConditionsPanel(QWidget* parent = nullptr);
    ~StatConditionsPanel() override;

    // Line, area and point charts read as a course over time; a window whose chart is of categories
    // offers bars and the pie only, and shows bars for a stored line, area or point style.
    void setTimeStylesOffered(bool offered);
    // Selects the stored show style without writing it back.
    void RestoreShowStyle();
    // At every showing: the dates, the switches and their editors, the two lists.
    void InitStatConditions();

    StatQueries::StatConditions conditions() const;
    int showStyle() const;

    void imgRefreshRoomNoClick();
    void imgRefreshPayeeClick();

signals:
    void showStyleChanged(int style);

private:
    void cbbShowStyleChange(int index);
    bool offered(int style) const;

    bool m_timeStyles = true;

    std::unique_ptr<Ui::StatConditionsPanel> ui;
};
