#pragma once

#include <QTimer>
#include <QWidget>

namespace qlwindow {

// A small turning arc; invisible while stopped.
class Spinner final : public QWidget {
  public:
    explicit Spinner(QWidget* parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return timer_.isActive(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace qlwindow
