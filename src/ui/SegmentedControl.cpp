/*
 * Lays the labels out as a row of equally stretching tool buttons whose group ids are their
 * positions, so that a click reports a segment's index.
 */
#include "ui/SegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels.at(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        group_.addButton(button, i);
        layout->addWidget(button);
    }
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) {
        // Set before the signal, so that a slot asking selectedSegment() gets the new one.
        selected_ = id;
        emit clicked(id);
    });
}

int SegmentedControl::segmentCount() const
{
    return int(group_.buttons().size());
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    // Null for an index with no segment.
    return group_.button(index);
}
