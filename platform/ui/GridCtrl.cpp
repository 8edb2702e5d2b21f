/*
 * Puts the CMSFlexGrid calls on top of a Qt table view: each call finds the GridWidget behind
 * m_hWnd, and does nothing or answers zero or empty when there is none. The texts live in a
 * GridModel whose row 0 is shown as the horizontal header, so grid row r is model row r - 1. The
 * widget keeps its own current cell and selection and pushes them into Qt's selection with Sync.
 * Mouse and drag input goes to the parent as notifications in twips. The parent's handler runs
 * inside such a call and may destroy the grid, hence the IsWindow tests. Scripted input takes the
 * same path through synthetic mouse events.
 */
#include "platform/ui/GridCtrl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/Internal.h"
#include "platform/ui/TestDriver.h"

namespace plat {
namespace {

// SetColWidth goes back to this width when it is given -1.
constexpr int kDefaultColumnWidth = 64;  // pixels
// The drag of a grid carries no data, only this type, which the grids accept.
constexpr const char* kDragMime = "application/x-qz-grid-drag";

// A bit mask, so buttons held together add up: left and right give 3.
short ButtonOf(Qt::MouseButtons b) {
    return short(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0));
}

// Also a bit mask: Control with Alt gives 6.
short ShiftOf(Qt::KeyboardModifiers m) {
    return short(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0));
}

// Every cell's text; row 0 is the heading the view shows above the rows.
class GridModel : public QAbstractTableModel {
public:
    // Two by two leaves one cell below the heading and right of the fixed column: cell 1, 1, where
    // GridWidget's selection starts.
    GridModel() : cells_(2, std::vector<QString>(2)) {}

    int Rows() const { return int(cells_.size()); }
    int Cols() const { return int(cells_.front().size()); }

    // The heading is not a model row, hence one less than Rows(). A valid parent has no children,
    // as a table model must answer.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Rows() - 1; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Cols(); }

    // Skips the heading by adding 1 to the model row. Column 0 is painted in the button colour to
    // look fixed.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return cells_[size_t(index.row() + 1)][size_t(index.column())];
        if (role == Qt::BackgroundRole && index.column() == 0) return QApplication::palette().button();
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Cols()) {
            return cells_[0][size_t(section)];
        }
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    // Column 0 cannot be selected, which matches the selection Sync builds from column 1 on.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.column() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    const QString& Cell(int row, int col) const { return cells_[size_t(row)][size_t(col)]; }

    // The indexes are not checked here; callers test them with ValidRow and ValidCol or take them
    // from the selection. Row 0 is drawn by the header, which repaints only on its own signal.
    void SetCell(int row, int col, const QString& text) {
        cells_[size_t(row)][size_t(col)] = text;
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
        } else {
            emit dataChanged(index(row - 1, col), index(row - 1, col));
        }
    }

    // Rows and columns are added and removed at the end; the others keep their texts.
    void SetRows(int rows) {
        if (rows > Rows()) {
            // The range is in model rows and must be announced before the cells change. Growing
            // from 2 to 5 rows inserts model rows 1 to 3.
            beginInsertRows(QModelIndex(), Rows() - 1, rows - 2);
            cells_.resize(size_t(rows), std::vector<QString>(size_t(Cols())));
            endInsertRows();
        } else if (rows < Rows()) {
            // Shrinking from 5 to 2 rows removes model rows 1 to 3. With rows at 1 only the
            // heading is left; 0 must not get here, because Cols() reads the first row.
            beginRemoveRows(QModelIndex(), rows - 1, Rows() - 2);
            cells_.resize(size_t(rows));
            endRemoveRows();
        }
    }

    void SetCols(int cols) {
        if (cols > Cols()) {
            // Column 0 is a model column too, so there is no offset as with rows: growing from 2
            // to 4 inserts columns 2 to 3.
            beginInsertColumns(QModelIndex(), Cols(), cols - 1);
            for (auto& r : cells_) r.resize(size_t(cols));
            endInsertColumns();
        } else if (cols < Cols()) {
            beginRemoveColumns(QModelIndex(), cols, Cols() - 1);
            for (auto& r : cells_) r.resize(size_t(cols));
            endRemoveColumns();
        }
    }

private:
    // Indexed by grid row, then column. Never empty, and all rows have the same length, which
    // Cols() relies on.
    std::vector<std::vector<QString>> cells_;
};

// Rows and columns here are those of the grid, with 0 for the heading and the fixed column. Points
// are pixels from the grid's own corner, so a viewport point must have the viewport's top left
// added before it is used.
class GridWidget : public QTableView {
public:
    explicit GridWidget(DWORD style, QWidget* parent) : QTableView(parent) {
        setModel(&model_);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(std::max(16, fontMetrics().height() + 2));
        horizontalHeader()->setSectionsClickable(false);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
        // Lets a column be narrower than the style's minimum, down to 0 pixels.
        horizontalHeader()->setMinimumSectionSize(0);
        // The header is a widget of its own and takes the mouse events over the heading; the
        // filter is how the grid learns of them.
        horizontalHeader()->viewport()->installEventFilter(this);
        horizontalHeader()->viewport()->setMouseTracking(true);
        // Without tracking Qt reports moves only while a button is down, and GN_MOUSEMOVE would be
        // missing otherwise.
        viewport()->setMouseTracking(true);
        setSelectionMode(QAbstractItemView::NoSelection);  // the selection is the grid's own
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Makes the scroll bar's value a count of rows; TopRowTo and GetTopRow depend on it.
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setWordWrap(false);
        setTabKeyNavigation(false);
        setFocusPolicy(ControlFocusPolicy(style));
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
            QObject::connect(bar, &QScrollBar::valueChanged, this, [this] {
                NMHDR nm{};
                nm.code = GN_SCROLL;
                if (const HWND self = HwndOf(this)) NotifyParent(self, nm);
            });
        }
        Sync();
    }

    GridModel& Model() { return model_; }
    const GridModel& Model() const { return model_; }

    // Twips per pixel of the screen the grid is on.
    int TwipsX() const { return std::max(1, 1440 / std::max(1, logicalDpiX())); }
    // An inch has 1440 twips, so 96 dpi gives 15 and 144 dpi gives 10. The inner limit avoids a
    // division by zero, the outer one a factor of 0.
    int TwipsY() const { return std::max(1, 1440 / std::max(1, logicalDpiY())); }

    // Takes a long so that a caller's value is checked before it is narrowed to int.
    bool ValidRow(long r) const { return r >= 0 && r < model_.Rows(); }
    bool ValidCol(long c) const { return c >= 0 && c < model_.Cols(); }

    // Shows the selection: the selected cells outside the fixed row and column.
    void Sync() {
        QItemSelection selection;
        // The two ends may come in either order and may lie in the heading. With row 3 and rowSel
        // 0 this gives rows 1 to 3, which are model rows 0 to 2; with both ends at 0 the range is
        // empty and nothing is selected.
        const int r0 = std::max(1, std::min(row, rowSel));
        const int r1 = std::max(row, rowSel);
        const int c0 = std::max(1, std::min(col, colSel));
        const int c1 = std::max(col, colSel);
        if (highlight != 0 && r0 <= r1 && c0 <= c1) selection.select(model_.index(r0 - 1, c0), model_.index(r1 - 1, c1));
        // Replaces the old selection, so an empty one clears the view. The NoSelection mode stops
        // only the user's input, not this call.
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        viewport()->update();
    }

    // The current cell, which is also the whole selection.
    void Current(int r, int c) {
        row = rowSel = r;
        col = colSel = c;
        Sync();
    }

    // The selection's other end.
    void SelectTo(int r, int c) {
        rowSel = r;
        colSel = c;
        Sync();
    }

    // Must follow a change of the model's size, as the current cell may have been removed: with 5
    // rows left, row 7 becomes 4. With a single row left it becomes 0, the heading.
    void FitRowsAndCols() {
        row = std::min(row, model_.Rows() - 1);
        rowSel = std::min(rowSel, model_.Rows() - 1);
        col = std::min(col, model_.Cols() - 1);
        colSel = std::min(colSel, model_.Cols() - 1);
        Sync();
    }

    // Lays out the heading and the rows now, also before the grid was first shown (a dialog
    // places its controls by the cells before it shows).
    void LayOut() {
        ensurePolished();
        // Qt holds back the resize event of a widget that is not shown yet, which would leave
        // header and viewport at old places. Sending it here and clearing the flag keeps it from
        // being sent again on showing.
        if (testAttribute(Qt::WA_PendingResizeEvent)) {
            QResizeEvent e(size(), QSize());
            QCoreApplication::sendEvent(this, &e);
            setAttribute(Qt::WA_PendingResizeEvent, false);
        }
        updateGeometries();
    }

    // The cell at a point of the grid (row 0: the heading); false when there is none.
    bool CellAt(QPoint p, int& r, int& c) {
        LayOut();
        const QRect head = horizontalHeader()->geometry();
        const QRect view = viewport()->geometry();
        if (head.contains(p)) {
            r = 0;
            // Gives -1 to the right of the last column, which the final test turns into false.
            c = horizontalHeader()->logicalIndexAt(p.x() - head.x());
        } else if (view.contains(p)) {
            const int modelRow = rowAt(p.y() - view.y());
            // The -1 for a point below the last row has to be kept: adding 1 would turn it into 0,
            // the heading.
            r = modelRow < 0 ? -1 : modelRow + 1;
            c = columnAt(p.x() - view.x());
        } else {
            return false;
        }
        return r >= 0 && c >= 0;
    }

    // A cell's rectangle in pixels of the grid.
    QRect CellRect(int r, int c) {
        LayOut();
        const QRect head = horizontalHeader()->geometry();
        const QRect view = viewport()->geometry();
        // The position already accounts for scrolling, so a cell scrolled out of view gets a
        // rectangle outside the viewport, possibly with negative coordinates.
        const int x = view.x() + columnViewportPosition(c);
        if (r == 0) return QRect(x, head.y(), columnWidth(c), head.height());
        return QRect(x, view.y() + rowViewportPosition(r - 1), columnWidth(c), rowHeight(r - 1));
    }

    // A point of the viewport over the cell (scrolled into view first).
    QPoint ViewportPointOf(int r, int c) {
        // The heading has no model row to scroll to. For r = 0 the result has a negative y, as the
        // heading lies above the viewport.
        if (r >= 1) scrollTo(model_.index(r - 1, c));
        return CellRect(r, c).center() - viewport()->geometry().topLeft();
    }

    void TopRowTo(int r) {
        // The scroll bar has its proper range only after the layout; a value set earlier could be
        // cut to the old range. Row 1 is value 0, and the bar's maximum keeps the last rows from
        // reaching the top.
        LayOut();
        verticalScrollBar()->setValue(r - 1);
    }

    // The current cell is row, col; rowSel, colSel is the opposite corner of the selection, which
    // may be above or to the left of it. After writing these, Sync must run for the view to
    // follow.
    int row = 1;
    int col = 1;
    int rowSel = 1;
    int colSel = 1;
    int highlight = 1;
    // The last pointer position, in pixels of the grid; it means nothing until hasMouse is set.
    QPoint mouse{-1, -1};
    bool hasMouse = false;

    // A mouse event to the parent; the point in pixels of the grid.
    void SendMouseEvent(UINT code, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        NMGRIDMOUSE nm{};
        nm.hdr.code = code;
        nm.button = ButtonOf(buttons);
        nm.shift = ShiftOf(modifiers);
        // Pixel 10 at 96 dpi is sent as 150 twips.
        nm.x = long(p.x()) * TwipsX();
        nm.y = long(p.y()) * TwipsY();
        NotifyParent(HwndOf(this), nm.hdr);
    }
    void SendSelChange() {
        NMHDR nm{};
        nm.code = GN_SELCHANGE;
        NotifyParent(HwndOf(this), nm);
    }
    // A drag event to the parent; answers the effect the parent left.
    DWORD SendDragEvent(UINT code, DWORD effect, QPoint p, short state) {
        NMGRIDDRAG nm{};
        nm.hdr.code = code;
        nm.effect = effect;
        nm.button = 1;
        nm.x = long(p.x()) * TwipsX();
        nm.y = long(p.y()) * TwipsY();
        nm.state = state;
        NotifyParent(HwndOf(this), nm.hdr);
        // The parent changes the effect in the structure while the notification runs, so it is
        // read back afterwards.
        return nm.effect;
    }
    // The mouse over a point of the viewport, as a drag moves it.
    QPoint TrackViewport(QPoint viewportPoint) {
        // Qt sends drag events instead of mouse moves during a drag, so the point is recorded here
        // for GetMouseRow and GetMouseCol to answer from the parent's handler.
        const QPoint p = viewportPoint + viewport()->geometry().topLeft();
        Track(p);
        return p;
    }
    // A drag this grid started ends the selecting by the mouse (the drag took the release).
    void EndSelecting() { selecting_ = false; }

    // The drag loop for a person: a Qt drag that the grids take.
    DWORD RunDrag(DWORD allowed) {
        // Has to be on the heap: Qt deletes the drag object itself once it is finished.
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kDragMime), QByteArray());
        drag->setMimeData(data);
        // Blocks until the drop or the cancel, while the grids under the pointer get their drag
        // events. Only a move is offered, so any other outcome counts as no effect.
        const Qt::DropAction action = drag->exec(Qt::MoveAction);
        return action == Qt::MoveAction ? (allowed & DROPEFFECT_MOVE) : DROPEFFECT_NONE;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // The point is recorded before any notification goes out, so that a handler asking for the
        // mouse row gets this press.
        Track(e->position().toPoint() + viewport()->geometry().topLeft());
        // Fetched up front because the selection notification may destroy this widget; afterwards
        // only the handle can still be tested.
        const HWND self = HwndOf(this);
        if (e->button() == Qt::LeftButton) {
            setFocus(Qt::MouseFocusReason);
            int r = 0;
            int c = 0;
            // A press on the fixed column or on empty space leaves the selection alone but is
            // still reported as GN_MOUSEDOWN.
            if (CellAt(mouse, r, c) && r >= 1 && c >= 1) {
                selecting_ = true;
                // Compared before Current overwrites the values. Pressing the single selected cell
                // again is no change, while collapsing a larger selection onto its current cell is
                // one.
                const bool changed = r != row || c != col || rowSel != r || colSel != c;
                Current(r, c);
                if (changed) SendSelChange();
            }
        }
        if (IsWindow(self)) SendMouseEvent(GN_MOUSEDOWN, mouse, e->button(), e->modifiers());
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        Track(e->position().toPoint() + viewport()->geometry().topLeft());
        SendMouseEvent(GN_MOUSEMOVE, mouse, e->buttons(), e->modifiers());
        int r = 0;
        int c = 0;
        if (!selecting_ || !(e->buttons() & Qt::LeftButton) || !CellAt(mouse, r, c)) return;
        // Dragging over the heading or the fixed column extends the selection only to row or
        // column 1.
        r = std::max(1, r);
        c = std::max(1, c);
        // Moves within the same cell send no further GN_SELCHANGE.
        if (r == rowSel && c == colSel) return;
        SelectTo(r, c);
        SendSelChange();
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        Track(e->position().toPoint() + viewport()->geometry().topLeft());
        selecting_ = false;
        const HWND self = HwndOf(this);
        // Uses button(), since the released button is no longer among buttons().
        SendMouseEvent(GN_MOUSEUP, mouse, e->button(), e->modifiers());
        // A click follows GN_MOUSEUP, for the left button only, and only if the grid survived that
        // handler.
        if (IsWindow(self) && e->button() == Qt::LeftButton) SendMouseEvent(GN_CLICK, mouse, e->button(), e->modifiers());
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Qt delivers the second press of a double click as this event alone, so the press
        // handling has to run from here; the parent gets GN_MOUSEDOWN before GN_DBLCLICK.
        mousePressEvent(e);
        SendMouseEvent(GN_DBLCLICK, mouse, e->button(), e->modifiers());
    }

    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kDragMime))) {
            // Without accepting here Qt would send neither the moves nor the drop. The type is the
            // same for all grids, so a drag from one is taken by another.
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        const QPoint p = TrackViewport(e->position().toPoint());
        // The parent is offered a move and refuses it by clearing that bit; it is asked again at
        // each move, so the answer can differ from row to row.
        if (SendDragEvent(GN_OLEDRAGOVER, DROPEFFECT_MOVE, p, 2) & DROPEFFECT_MOVE) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    void dropEvent(QDropEvent* e) override {
        const QPoint p = TrackViewport(e->position().toPoint());
        SendDragEvent(GN_OLEDRAGDROP, DROPEFFECT_MOVE, p, 2);
        // Makes exec in the source's RunDrag return MoveAction, whatever effect the parent left at
        // the drop.
        e->setDropAction(Qt::MoveAction);
        e->accept();
    }

    // The heading row's mouse moves count for MouseRow too.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == horizontalHeader()->viewport() &&
            (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress)) {
            // Only the position is taken from the heading; no notification is sent for it, and the
            // header still handles the event.
            Track(static_cast<QMouseEvent*>(e)->position().toPoint() + horizontalHeader()->geometry().topLeft());
        }
        return QTableView::eventFilter(o, e);
    }

private:
    void Track(QPoint p) {
        mouse = p;
        hasMouse = true;
    }

    GridModel model_;
    // Set by a left press on a selectable cell and cleared by the release or the start of a drag;
    // mouse moves extend the selection only while it is set.
    bool selecting_ = false;
};

// Callers test the result for null, which stands for a grid that is gone.
GridWidget* GridOf(HWND h) { return WidgetAs<GridWidget>(h); }

QWidget* CreateGrid(const CREATESTRUCT& cs, QWidget* parent) { return new GridWidget(DWORD(cs.style), parent); }

const ControlClassRegistration kGridCtrlClasses{
    {.kind = WindowKind::Grid,
     .className = "MSFlexGrid",
     .create = CreateGrid,
     .newWrapper = []() -> CWnd* { return new CMSFlexGrid; }},
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // Qt names no button for a move. The buttons argument is the state after the event: left for a
    // press, none for a release. The event is handled before sendEvent returns.
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// One of the current cell and selection members, 0 when the grid is gone.
long ReadState(HWND h, int GridWidget::*member) {
    GridWidget* g = GridOf(h);
    return g ? g->*member : 0;
}

// The row (or column) under the mouse at its last move, -1 when there is none.
long MouseCell(HWND h, bool row) {
    // Worked out anew from the stored point, so scrolling or resizing after the last move can
    // change the answer.
    GridWidget* g = GridOf(h);
    int r = -1;
    int c = -1;
    if (g == nullptr || !g->hasMouse || !g->CellAt(g->mouse, r, c)) return -1;
    return row ? r : c;
}

// A side of the current cell's rectangle, in twips.
long CurrentCellTwips(HWND h, int (QRect::*side)() const, bool horizontal) {
    GridWidget* g = GridOf(h);
    if (g == nullptr) return 0;
    // Measured from the grid's corner, so frame and heading are included: a left side at pixel 65
    // is 975 twips at 96 dpi.
    return long((g->CellRect(g->row, g->col).*side)()) * (horizontal ? g->TwipsX() : g->TwipsY());
}

// The drag a test scripted for the next DoDragDrop.
struct ScriptedDrag {
    // Each step is a grid and the row in it that the pointer passes over, in order.
    std::vector<std::pair<HWND, int>> steps;
    bool drop = true;
};
// Armed by GridScriptedDrag just before its press and taken by GridDoDragDrop, so one script
// serves at most one drag.
std::optional<ScriptedDrag> g_scriptedDrag;

DWORD RunScriptedDrag(const ScriptedDrag& script, DWORD allowed) {
    DWORD effect = DROPEFFECT_NONE;
    GridWidget* target = nullptr;
    QPoint at;
    for (const auto& [grid, row] : script.steps) {
        GridWidget* g = GridOf(grid);
        // A step whose grid is gone or whose row does not exist is passed over; the target and
        // effect of the step before stay in force.
        if (g == nullptr || !g->ValidRow(row)) continue;
        at = g->TrackViewport(g->ViewportPointOf(row, 1));
        effect = g->SendDragEvent(GN_OLEDRAGOVER, allowed, at, 2) & allowed;
        // The handler may have destroyed the grid it was called for, and then there is nothing
        // left to drop on.
        target = IsWindow(grid) ? g : nullptr;
    }
    // Only the last step that counted decides: if its parent refused, no drop is sent, even when
    // earlier steps were accepted.
    if (!script.drop || target == nullptr || effect == DROPEFFECT_NONE) return DROPEFFECT_NONE;
    target->SendDragEvent(GN_OLEDRAGDROP, effect, at, 2);
    return effect;
}

}  // namespace

void GridScriptedDrag(HWND grid, int row, const std::vector<std::pair<HWND, int>>& steps, bool drop) {
    GridWidget* g = GridOf(grid);
    if (g == nullptr || !IsWindowEnabled(grid) || !g->ValidRow(row) || row < 1) return;
    QWidget* view = g->viewport();
    const QPoint at = g->ViewportPointOf(row, 1);
    // Has to be in place before the press, because the parent calls DoDragDrop from inside its
    // GN_MOUSEDOWN handler.
    g_scriptedDrag = ScriptedDrag{steps, drop};
    SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    g_scriptedDrag.reset();  // the press started no drag
    if (!IsWindow(grid)) return;
    // Releases where this grid last saw the pointer, which is its last scripted step if the drag
    // passed over it, turned back into a viewport point.
    SendMouse(view, QEvent::MouseButtonRelease, g->mouse - view->geometry().topLeft(), Qt::NoButton);
}

DWORD GridDoDragDrop(HWND grid, DWORD allowed) {
    GridWidget* g = GridOf(grid);
    if (g == nullptr) return DROPEFFECT_NONE;
    // Otherwise the moves after the drag would go on extending the selection.
    g->EndSelecting();
    if (g_scriptedDrag) {
        // Taken out and cleared before it runs, so a handler that starts another drag does not
        // replay it.
        const ScriptedDrag script = std::move(*g_scriptedDrag);
        g_scriptedDrag.reset();
        return RunScriptedDrag(script, allowed);
    }
    // Under a test driver without a script no drag loop runs: nobody would end it.
    if (g_uiDriver.Installed() != nullptr) return DROPEFFECT_NONE;
    return g->RunDrag(allowed);
}

void GridDrag(HWND grid, int row, int col, int rowSel, int colSel) {
    GridWidget* g = GridOf(grid);
    if (g == nullptr || !IsWindowEnabled(grid) || !g->ValidRow(row) || !g->ValidCol(col) || !g->ValidRow(rowSel) ||
        !g->ValidCol(colSel)) {
        return;
    }
    QWidget* view = g->viewport();
    // Each point is worked out just before its event, as finding it may scroll the grid, and each
    // event may run a handler that destroys it.
    SendMouse(view, QEvent::MouseButtonPress, g->ViewportPointOf(row, col), Qt::LeftButton);
    if (!IsWindow(grid)) return;
    SendMouse(view, QEvent::MouseMove, g->ViewportPointOf(rowSel, colSel), Qt::LeftButton);
    if (!IsWindow(grid)) return;
    SendMouse(view, QEvent::MouseButtonRelease, g->ViewportPointOf(rowSel, colSel), Qt::NoButton);
}

}  // namespace plat

using plat::GridOf;

IMPLEMENT_DYNAMIC(CMSFlexGrid, CWnd)

BOOL CMSFlexGrid::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("MSFlexGrid", nullptr, dwStyle, rect, pParentWnd, nID);
}

long CMSFlexGrid::GetRows() const {
    plat::GridWidget* g = GridOf(m_hWnd);
    return g ? g->Model().Rows() : 0;
}

void CMSFlexGrid::SetRows(long nNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    // One row is the least, since the heading must stay; a value out of range is ignored, not cut
    // to the limit.
    if (g == nullptr || nNewValue < 1 || nNewValue > 0xFFFF) return;
    g->Model().SetRows(int(nNewValue));
    g->FitRowsAndCols();
}

long CMSFlexGrid::GetCols() const {
    plat::GridWidget* g = GridOf(m_hWnd);
    return g ? g->Model().Cols() : 0;
}

void CMSFlexGrid::SetCols(long nNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    // The fixed column must stay, so one is the least here too.
    if (g == nullptr || nNewValue < 1 || nNewValue > 0xFFFF) return;
    g->Model().SetCols(int(nNewValue));
    g->FitRowsAndCols();
}

long CMSFlexGrid::GetColWidth(long nIndex) const {
    plat::GridWidget* g = GridOf(m_hWnd);
    return (g && g->ValidCol(nIndex)) ? long(g->columnWidth(int(nIndex))) * g->TwipsX() : 0;
}

void CMSFlexGrid::SetColWidth(long nIndex, long nNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr || !g->ValidCol(nIndex) || nNewValue < -1) return;
    // Rounds to the nearest pixel: at 15 twips per pixel, 1000 becomes (1000 + 7) / 15 = 67.
    const int pixels = nNewValue == -1 ? plat::kDefaultColumnWidth : int((nNewValue + g->TwipsX() / 2) / g->TwipsX());
    g->setColumnWidth(int(nIndex), pixels);
}

long CMSFlexGrid::GetRowHeight(long nIndex) const {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr || !g->ValidRow(nIndex)) return 0;
    // Goes through CellRect because the height of row 0 is the header's, not that of a model row.
    return long(g->CellRect(int(nIndex), 0).height()) * g->TwipsY();
}

CString CMSFlexGrid::GetTextMatrix(long nRow, long nCol) const {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr || !g->ValidRow(nRow) || !g->ValidCol(nCol)) return CString();
    return plat::FromQ(g->Model().Cell(int(nRow), int(nCol)));
}

void CMSFlexGrid::SetTextMatrix(long nRow, long nCol, LPCTSTR lpszNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr || !g->ValidRow(nRow) || !g->ValidCol(nCol)) return;
    g->Model().SetCell(int(nRow), int(nCol), plat::ToQ(lpszNewValue ? lpszNewValue : ""));
}

long CMSFlexGrid::GetRow() const { return plat::ReadState(m_hWnd, &plat::GridWidget::row); }
long CMSFlexGrid::GetCol() const { return plat::ReadState(m_hWnd, &plat::GridWidget::col); }
long CMSFlexGrid::GetRowSel() const { return plat::ReadState(m_hWnd, &plat::GridWidget::rowSel); }
long CMSFlexGrid::GetColSel() const { return plat::ReadState(m_hWnd, &plat::GridWidget::colSel); }

void CMSFlexGrid::SetRow(long nNewValue) {
    // Collapses the selection in both directions: with cells 2, 1 to 5, 3 selected, SetRow(4)
    // leaves just cell 4, 1. So Row and Col must be set before RowSel and ColSel. No GN_SELCHANGE
    // is sent; only the mouse causes that.
    if (plat::GridWidget* g = GridOf(m_hWnd); g != nullptr && g->ValidRow(nNewValue)) g->Current(int(nNewValue), g->col);
}

void CMSFlexGrid::SetCol(long nNewValue) {
    if (plat::GridWidget* g = GridOf(m_hWnd); g != nullptr && g->ValidCol(nNewValue)) g->Current(g->row, int(nNewValue));
}

void CMSFlexGrid::SetRowSel(long nNewValue) {
    if (plat::GridWidget* g = GridOf(m_hWnd); g != nullptr && g->ValidRow(nNewValue)) {
        // Moves only the far end; the current cell and the selected columns stay.
        g->SelectTo(int(nNewValue), g->colSel);
    }
}

void CMSFlexGrid::SetColSel(long nNewValue) {
    if (plat::GridWidget* g = GridOf(m_hWnd); g != nullptr && g->ValidCol(nNewValue)) {
        g->SelectTo(g->rowSel, int(nNewValue));
    }
}

long CMSFlexGrid::GetTopRow() const {
    plat::GridWidget* g = GridOf(m_hWnd);
    // The bar's value is the number of rows scrolled off the top, so 0 means that row 1 is first.
    return g ? g->verticalScrollBar()->value() + 1 : 0;
}

void CMSFlexGrid::SetTopRow(long nNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr || nNewValue < 1 || !g->ValidRow(nNewValue)) return;
    g->TopRowTo(int(nNewValue));
}

long CMSFlexGrid::GetMouseRow() const { return plat::MouseCell(m_hWnd, true); }
long CMSFlexGrid::GetMouseCol() const { return plat::MouseCell(m_hWnd, false); }

long CMSFlexGrid::GetCellLeft() const { return plat::CurrentCellTwips(m_hWnd, &QRect::left, true); }
long CMSFlexGrid::GetCellTop() const { return plat::CurrentCellTwips(m_hWnd, &QRect::top, false); }
long CMSFlexGrid::GetCellWidth() const { return plat::CurrentCellTwips(m_hWnd, &QRect::width, true); }
long CMSFlexGrid::GetCellHeight() const { return plat::CurrentCellTwips(m_hWnd, &QRect::height, false); }

BOOL CMSFlexGrid::RowIsVisible(long nRow) const {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr || !g->ValidRow(nRow)) return FALSE;
    // The heading does not scroll with the rows.
    if (nRow == 0) return TRUE;
    g->LayOut();
    const QRect cell = g->visualRect(g->Model().index(int(nRow) - 1, 0));
    // A row that is cut off by the viewport's edge counts as visible.
    return cell.intersects(g->viewport()->rect()) ? TRUE : FALSE;
}

long CMSFlexGrid::GetHighLight() const { return plat::ReadState(m_hWnd, &plat::GridWidget::highlight); }

void CMSFlexGrid::SetHighLight(long nNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr) return;
    g->highlight = nNewValue != 0 ? 1 : 0;
    g->Sync();
}

void CMSFlexGrid::SetRedraw(BOOL bRedraw) {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr) return;
    g->setUpdatesEnabled(bRedraw != FALSE);
    // Changes made while updates were off have not been painted, so a full repaint is asked for.
    if (bRedraw) g->viewport()->update();
}

long CMSFlexGrid::GetClientWidth() const {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr) return 0;
    g->LayOut();
    const int frame = g->frameWidth();
    int rows = 0;
    for (int r = 0; r + 1 < g->Model().Rows(); ++r) rows += g->rowHeight(r);
    const int room = g->height() - 2 * frame - g->horizontalHeader()->height();
    // Whether the bar is needed is worked out from the row heights, not from whether it shows, so
    // the width is right before the grid appears. With a width of 300, a frame of 1 and a bar of
    // 17 pixels, 281 pixels remain, or 4215 twips at 96 dpi.
    const int bar = rows > room ? g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g->verticalScrollBar()) : 0;
    return long(std::max(0, g->width() - 2 * frame - bar)) * g->TwipsX();
}

CString CMSFlexGrid::GetClip() const {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr) return CString();
    QStringList rows;
    // Follows the stored selection, so cells of the heading or fixed column are included when it
    // reaches them, and highlighting plays no part. Cells are parted by tabs and rows by carriage
    // returns, with none after the last row.
    for (int r = std::min(g->row, g->rowSel); r <= std::max(g->row, g->rowSel); ++r) {
        QStringList cells;
        for (int c = std::min(g->col, g->colSel); c <= std::max(g->col, g->colSel); ++c) cells << g->Model().Cell(r, c);
        rows << cells.join(QLatin1Char('\t'));
    }
    return plat::FromQ(rows.join(QLatin1Char('\r')));
}

DWORD CMSFlexGrid::DoDragDrop(DWORD allowedEffects) { return plat::GridDoDragDrop(m_hWnd, allowedEffects); }

void CMSFlexGrid::SetClip(LPCTSTR lpszNewValue) {
    plat::GridWidget* g = GridOf(m_hWnd);
    if (g == nullptr) return;
    QString text = plat::ToQ(lpszNewValue ? lpszNewValue : "");
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    QStringList rows = text.split(QLatin1Char('\r'));
    // An empty text is still one row with one empty cell, so it clears the first selected cell and
    // leaves the others.
    if (rows.size() > 1 && rows.back().isEmpty()) rows.removeLast();  // a closing row end
    const int r0 = std::min(g->row, g->rowSel);
    const int r1 = std::max(g->row, g->rowSel);
    const int c0 = std::min(g->col, g->colSel);
    const int c1 = std::max(g->col, g->colSel);
    // The text fills the selection from its top left and is cut at its edges: of three rows put
    // into a selection of two, the third is dropped. Cells the text does not reach keep what they
    // had.
    for (int i = 0; i < rows.size() && r0 + i <= r1; ++i) {
        const QStringList cells = rows[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && c0 + j <= c1; ++j) g->Model().SetCell(r0 + i, c0 + j, cells[j]);
    }
}
