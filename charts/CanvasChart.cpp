#include "charts/CanvasChart.h"

#include "editor/MainWindow.h"
#include "platform/canvas/DesignCanvas.h"
#include "platform/ui/Utf8.h"
#include "store/ProgramState.h"
#include "store/VolumeRows.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace charts
{

namespace
{

QColor colour(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void styleLabel(canvas::DesignCanvas& canvas, int id, int fontSize)
{
    canvas.setShapeFont(id, fontSize, true);
    canvas.setShapeColour(id, colour(kChartLabelColour));
    canvas.setShapeBorder(id, colour(kChartLabelColour));
}

// Canvas keys as virtual key codes and modifier state.
class ChartKeyFilter : public QObject
{
  public:
    explicit ChartKeyFilter(canvas::DesignCanvas* canvas) : QObject(canvas), m_canvas(canvas)
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("chartCanvasKeys"); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Without a selected shape the keys scroll the view as usual.
        if (watched != m_canvas || event->type() != QEvent::KeyPress ||
            selectedChartShape(*m_canvas).isEmpty())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        int code = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            code = KeyLeft;
            break;
        case Qt::Key_Up:
            code = KeyUp;
            break;
        case Qt::Key_Right:
            code = KeyRight;
            break;
        case Qt::Key_Down:
            code = KeyDown;
            break;
        case Qt::Key_Delete:
            code = KeyDelete;
            break;
        default:
            return false;
        }
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        int state = 0;
        if (mods & Qt::ControlModifier)
            state |= CtrlAlone;
        if (mods & Qt::ShiftModifier)
            state |= 2;
        if (mods & Qt::AltModifier)
            state |= 4;
        return onChartCanvasKeyDown(*m_canvas, code, state);
    }

  private:
    canvas::DesignCanvas* m_canvas;
};

} // namespace

void styleChartShape(canvas::DesignCanvas& canvas)
{
    const int id = canvas.newestShapeId();
    if (id == 0)
        return;
    canvas.setShapeFont(id, 26, true);
    canvas.setShapeColour(id, colour(kChartBoxColour));
    canvas.setShapeBorder(id, colour(kChartBoxColour));
}

void drawChartShapes(canvas::DesignCanvas& canvas, const std::vector<ChartShape>& shapes)
{
    canvas.clearShapes();
    for (const ChartShape& shape : shapes) {
        const int id = canvas.addShape(shape.kind);
        if (shape.kind == TextBoxShape)
            canvas.setShapeText(id, ui::qs(shape.text));
        canvas.setShapeBounds(id, shape.left, shape.top, shape.width, shape.height);
        switch (shape.role) {
        case ChartShapeRole::MemberBox:
        case ChartShapeRole::RelationBox:
            styleChartShape(canvas);
            break;
        case ChartShapeRole::GenerationLabel:
            styleLabel(canvas, id, 26);
            break;
        case ChartShapeRole::Title:
            styleLabel(canvas, id, 32);
            break;
        default:
            canvas.setShapeColour(id, colour(kChartLineColour));
            break;
        }
    }
    canvas.redrawCanvas();
}

QList<int> selectedChartShape(const canvas::DesignCanvas& canvas)
{
    return canvas.selectedShapeIds();
}

bool onChartCanvasKeyDown(canvas::DesignCanvas& canvas, int keyCode, int modifierState)
{
    const QList<int> selected = selectedChartShape(canvas);
    if (modifierState == CtrlAlone) {
        for (int id : selected) {
            const int number = canvas.shapeNumber(id);
            if (keyCode == KeyLeft || keyCode == KeyUp)
                canvas.setShapeNumber(id, number + 100);
            else if (keyCode == KeyRight || keyCode == KeyDown)
                canvas.setShapeNumber(id, number - 100);
        }
        canvas.redrawCanvas();
        return true;
    }
    int direction = 0;
    switch (keyCode) {
    case KeyLeft:
        direction = 3;
        break;
    case KeyUp:
        direction = 1;
        break;
    case KeyRight:
        direction = 4;
        break;
    case KeyDown:
        direction = 2;
        break;
    case KeyDelete:
        for (int id : selected)
            canvas.deleteShape(id);
        return true;
    default:
        return false;
    }
    for (int id : selected)
        canvas.moveShape(id, direction, kChartMoveStep);
    return true;
}

void attachChartKeys(canvas::DesignCanvas& canvas)
{
    if (canvas.findChild<QObject*>(ChartKeyFilter::name(), Qt::FindDirectChildrenOnly))
        return;
    canvas.installEventFilter(new ChartKeyFilter(&canvas));
}

void drawFiveGenerationChart()
{
    editor::MainWindow* window = editor::MainWindow::current();
    if (!window || !window->designCanvas())
        return;
    canvas::DesignCanvas& canvas = *window->designCanvas();
    if (QWidget* contact = window->findChild<QWidget*>(QStringLiteral("分组框_联系住址")))
        contact->hide();
    canvas.update();
    canvas.show();
    attachChartKeys(canvas);

    const store::ProgramState& state = store::programState();
    const int directory = store::selectedRowNumber();
    const bool traditional = state.textMode == store::Traditional;
    const std::optional<store::VolumeRow> row =
        store::readRow(window->connection(), state.currentVolume, directory);
    const std::string title = row ? row->mz : state.selectedName;
    drawChartShapes(canvas, fiveGenerationChartShapes(window->connection(), state.currentVolume,
                                                      directory, title, traditional));
}

} // namespace charts
