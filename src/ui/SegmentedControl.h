#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

// A row of momentary buttons that act as the segments of one control: a click selects its
// segment and sends clicked(segment). selectedSegment() is the segment last clicked, or -1.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int segmentCount() const;
    int selectedSegment() const { return selected_; }
    // The button of one segment (for the look, the tests and the fonts).
    QAbstractButton* segment(int index) const;

signals:
    void clicked(int segment);

private:
    QButtonGroup group_;
    int selected_ = -1;
};
