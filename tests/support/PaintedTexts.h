#pragma once

// What the page painter draws of a sheet's page: every text with the font
// size it asks for and where its baseline starts, in points on the paper.

#include "platform/office/PagePainter.h"
#include "platform/office/Sheet.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTextItem>
#include <QTransform>

#include <vector>

namespace testsupport
{

struct PaintedText {
    QString text;
    double size = 0; // points
    QPointF origin;  // baseline start on the paper, points
};

// A page of A4 at 72 dots per inch, one dot a point, that keeps the texts
// drawn on it and nothing else.
class PaintedTextRecorder : public QPaintDevice
{
  public:
    PaintedTextRecorder() : m_engine(this) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<PaintedText> texts;

  protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 595;
        case PdmHeight:
            return 842;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmNumColors:
            return 256;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 72; // every resolution
        }
    }

  private:
    class Engine : public QPaintEngine
    {
      public:
        explicit Engine(PaintedTextRecorder* device) : QPaintEngine(AllFeatures), m_device(device)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_device->texts.push_back(
                {item.text(), item.font().pointSizeF() * m_transform.m22(), m_transform.map(p)});
        }

      private:
        PaintedTextRecorder* m_device;
        QTransform m_transform;
    };
    mutable Engine m_engine;
};

// The texts page `index` (0-based) of the sheet paints.
inline std::vector<PaintedText> paintedTexts(const office::Sheet& sheet, int index)
{
    PaintedTextRecorder device;
    QPainter painter(&device);
    office::beginPointPainting(painter);
    office::PagePainter(sheet).paintPage(painter, index);
    painter.end();
    return device.texts;
}

} // namespace testsupport
