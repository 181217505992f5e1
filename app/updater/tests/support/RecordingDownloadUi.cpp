/*
 * Supplies the progress view for windowless download tests: it stores the maximum and value it is
 * given and hands them back, while showing and closing do nothing.
 */
#include "support/RecordingDownloadUi.h"

namespace qb::test {

namespace {

class CountingProgress : public updater::DownloadProgressView {
public:
    using DownloadProgressView::DownloadProgressView;
    int maximum() const override { return max_; }
    void setMaximum(int maximum) override { max_ = maximum; }
    int value() const override { return value_; }
    void setValue(int value) override { value_ = value; }
    void show() override { }
    void close() override { }

private:
    // Non-zero, so value / maximum is defined even before setMaximum.
    int max_ = 1;
    int value_ = 0;
};

} // namespace

updater::DownloadProgressView* RecordingDownloadUi::createProgress(QObject* parent)
{
    return new CountingProgress(parent);
}

} // namespace qb::test
