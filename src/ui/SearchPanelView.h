#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

#include "providers/CandidateSearch.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QListView;
class SegmentedControl;
class Spinner;

// The widgets of the search panel and where they sit, laid out bottom-up for the window's width:
// on the left the artwork with its pop-up and 확대/저장 control, the spinner with "검색 중..."
// under them and the share control's place at the bottom; on the right the lyrics list with its
// pop-up, "LRC로 저장" and 편집/저장 control under it. It shows what it is given; what that is,
// and what a click does, is the panel's.
class SearchPanelView : public QWidget {
    Q_OBJECT
public:
    static QString searchingText();
    // The save of a candidate's timed lines as LRC.
    static QString saveAsLrcText();

    // Hidden, over the window's top left.
    explicit SearchPanelView(QWidget* window);
    ~SearchPanelView() override;
    Q_DISABLE_COPY_MOVE(SearchPanelView)

    QLabel* albumView() const { return albumView_; }
    QComboBox* albumPopUpButton() const { return albumPopUpButton_; }
    SegmentedControl* albumButton() const { return albumButton_; }
    QListView* lyricsView() const { return lyricsView_; }
    QComboBox* lyricsPopUpButton() const { return lyricsPopUpButton_; }
    SegmentedControl* lyricsButton() const { return lyricsButton_; }
    QAbstractButton* saveAsLrcButton() const { return saveAsLrcButton_; }
    QWidget* progressIndicator() const;
    QLabel* progressText() const { return progressText_; }
    QWidget* shareArea() const { return shareArea_; }
    // One side's preview (the album view or the lyrics list), segmented control and pop-up.
    QWidget* preview(CandidateSearch::Kind side) const;
    SegmentedControl* button(CandidateSearch::Kind side) const;
    QComboBox* popUp(CandidateSearch::Kind side) const;
    // The side's control and pop-up shown and enabled, or hidden and disabled.
    void showControls(CandidateSearch::Kind side, bool shown);

    // Places the widgets for the width; `lyricsFramed` as in setLyricsFramed.
    void layOut(int width, bool lyricsFramed);
    // With candidates (or with the editor in reach after none was found) the lyrics list gives
    // up 19 points at its bottom to its controls; its top edge stays where it was.
    void setLyricsFramed(bool framed);
    // The spinner and its text shown and turning, or hidden.
    void setSpinning(bool on);
    // The picture scaled into the album view, or the drawn "noartwork".
    void showAlbumPicture(const std::optional<QImage>& image);

private:
    QLabel* albumView_;
    QComboBox* albumPopUpButton_;
    SegmentedControl* albumButton_;
    QListView* lyricsView_;
    QComboBox* lyricsPopUpButton_;
    SegmentedControl* lyricsButton_;
    QAbstractButton* saveAsLrcButton_;
    Spinner* progressIndicator_;
    QLabel* progressText_;
    QWidget* shareArea_;
};
