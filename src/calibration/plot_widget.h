// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration plot: a widget that paints the geometry lay_out_plot() computes for its content
// whenever the content, the size or the font changes.
#pragma once

#include "calibration/plot_layout.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

namespace spectro {

class PlotWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE set_title)

public:
    explicit PlotWidget(QWidget* parent = nullptr);

    // Over the axes, or alone in the request state.
    QString title() const { return title_; }
    void set_title(const QString& title);

    const PlotContent& content() const { return content_; }
    void set_content(PlotContent content);

    // Where each part is drawn now.
    const PlotGeometry& plot_geometry() const { return geometry_; }

    // The least height while the labels have room enough; long or upright ones ask for more.
    void set_least_height(int height);

    // The plot as the screen shows it, at its pixel density, without the focus frame.
    QImage image();

    QSize sizeHint() const override { return {600, 500}; } // 6 x 5 inches at 100 dpi

Q_SIGNALS:
    // The geometry was computed anew (content, size or font changed).
    void laid_out();

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void lay_out();
    void keep_least_size();

    // The markers drawn once at the device's pixel density, at each quarter-pixel offset, and
    // stamped onto the plot: a thousand standards paint in a fraction of a millisecond.
    struct Stamps {
        static constexpr int phases = 4;
        double scale = 0.0;
        double marker = 0.0;
        double off_marker = 0.0;
        int size = 0; // in device pixels, square
        std::array<QImage, phases * phases> circle;
        std::array<QImage, phases * phases> triangle;
    };
    void make_stamps(double scale, double marker, double off_marker);

    QString title_;
    PlotContent content_;
    PlotGeometry geometry_;
    int least_height_ = 0;
    Stamps stamps_;
};

} // namespace spectro
