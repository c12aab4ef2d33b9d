/*
 * Shows one attached file as a rounded chip and loads its picture without holding up the main
 * thread. setFile stores the record and runs refresh, which fills the labels from it and, for a
 * ready image with a local file, calls showThumbnail. That looks in the image cache first and
 * otherwise decodes on the background pool, the result coming back through a future watcher.
 * m_thumbnailRequest ties these together: a decoded picture is shown only if no later refresh has
 * raised the counter.
 */
#include "screens/ask/AttachmentChip.h"

#include "base/ThreadPools.h"
#include "model/ask/AskRules.h"
#include "widgets/BusyIndicator.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/PixmapCache.h"

#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv::app {

namespace {
// A thumbnail is never worth decoding a huge picture.
constexpr qint64 maxThumbnailSourcePixels = 40'000'000;

// The picture filling a square `side` pixels wide, clipped to a rounded
// rectangle; null when it cannot be read. Any thread.
QImage thumbnailImage(const QString &path, int side, qreal dpr) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is asked for before the picture is decoded, so an oversized one is turned away
    // without reading its pixels; a format that cannot tell its size is given up too. The product
    // is taken in 64 bits: 8000 x 5000 is exactly 40,000,000 and still passes.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxThumbnailSourcePixels)
        return {};
    // Reads at the smallest size that covers the square: for a side of 44, a 4000 x 3000 picture
    // becomes 58 x 44. Turning it to the file's orientation gives 44 x 58, which covers the square
    // just as well.
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 4 * dpr, 4 * dpr);
    p.setClipPath(clip);
    // The overhang is shared between both ends: a picture 58 wide in a square of 44 starts at x =
    // -7.
    p.drawImage(QPointF((side - image.width()) / 2.0, (side - image.height()) / 2.0), image);
    p.end();
    return out;
}

} // namespace

AttachmentChip::AttachmentChip(const QString &root, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), m_root(root), m_icon(new QLabel(this)), m_name(new QLabel(this)), m_busy(new BusyIndicator(10, this)),
      m_status(new QLabel(this)), m_warning(new QLabel(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    m_icon->setFixedSize(thumbnailSize, thumbnailSize);
    m_icon->setAlignment(Qt::AlignCenter);
    m_name->setFont(TextStyles::caption());
    // As plain text, a file name with angle brackets is not taken for markup.
    m_name->setTextFormat(Qt::PlainText);
    m_status->setFont(TextStyles::caption());
    m_status->setTextFormat(Qt::PlainText);
    m_warning->setFixedSize(13, 13);
    row->addWidget(m_icon);
    row->addWidget(m_name);
    row->addWidget(m_busy);
    row->addWidget(m_status);
    row->addWidget(m_warning);
    // Without an action m_remove stays null, which refresh checks before it sets the icon.
    if (onRemove) {
        m_remove = new QToolButton(this);
        m_remove->setAutoRaise(true);
        m_remove->setCursor(Qt::PointingHandCursor);
        m_remove->setToolTip(tr("Remove"));
        m_remove->setAccessibleName(tr("Remove"));
        m_remove->setFixedSize(16, 16);
        connect(m_remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
        row->addWidget(m_remove);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AttachmentChip::setFile(const ChatAttachment &file) {
    // The same file again changes nothing while the symbol shows. Once a thumbnail shows, m_symbol
    // is empty, so the call goes through refresh and the picture is looked up anew by its change
    // time.
    if (file == m_file && !m_symbol.isEmpty())
        return;
    m_file = file;
    refresh();
}

QString AttachmentChip::nameText() const { return m_name->text(); }
// isHidden reads the label's own flag, so the answer does not depend on the chip's window being on
// screen.
QString AttachmentChip::statusText() const { return m_status->isHidden() ? QString() : m_status->text(); }
bool AttachmentChip::failedMark() const { return !m_warning->isHidden(); }
QString AttachmentChip::failedTooltip() const { return m_warning->toolTip(); }

void AttachmentChip::refresh() {
    // Disowns a decode still running, also when the new state wants no picture and showThumbnail
    // is not called.
    ++m_thumbnailRequest;
    const QPalette &pal = palette();
    const qreal dpr = devicePixelRatioF();
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, pal);
    m_thumbnail = false;
    m_symbol = AskRules::kindSymbol(m_file.kind);
    // The symbol has to be set before showThumbnail: a cached picture replaces it at once, and the
    // other order would cover that picture again.
    m_icon->setPixmap(Symbols::pixmap(m_symbol, 14, secondary, dpr));
    if (m_file.kind == ChatAttachment::Kind::Image && m_file.status == ChatAttachment::Status::Ready)
        if (const std::optional<QString> local = m_file.localFile(m_root))
            showThumbnail(*local);

    m_name->setText(m_name->fontMetrics().elidedText(m_file.name, Qt::ElideMiddle, maxNameWidth));
    m_name->setMaximumWidth(maxNameWidth);
    const QString status = AskRules::chipStatus(m_file);
    m_status->setText(status);
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, secondary);
    m_status->setPalette(statusPalette);
    m_status->setVisible(!status.isEmpty());
    // The spinner follows the status text, so an empty status hides both.
    m_busy->setVisible(!status.isEmpty());
    const bool failed = m_file.status == ChatAttachment::Status::Failed;
    m_warning->setVisible(failed);
    if (failed) {
        m_warning->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 13,
                                             NamedColors::color(NamedColor::Orange, pal), dpr));
        m_warning->setToolTip(AskRules::chipError(m_file));
    }
    if (m_remove)
        m_remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), secondary));
    setToolTip(AskRules::chipTooltip(m_file));
    adjustSize();
    updateGeometry();
}

void AttachmentChip::showThumbnail(const QString &path) {
    const qreal dpr = devicePixelRatioF();
    // Thumbnails already made are kept by file, size and change time: chips of
    // the same file (the composer's, the sent question's) decode it once.
    const int side = qRound(thumbnailSize * dpr);
    const PaintKey key = PaintKey("attachmentThumbnail")
                         << path << side << QFileInfo(path).lastModified().toMSecsSinceEpoch();
    auto show = [this, dpr](const QImage &image) {
        // The image is in device pixels, 44 a side at a ratio of 2. Setting the ratio makes it
        // draw 22 wide, the size of the label.
        QPixmap picture = QPixmap::fromImage(image);
        picture.setDevicePixelRatio(dpr);
        m_icon->setPixmap(picture);
        m_thumbnail = true;
        m_symbol.clear();
    };
    if (const std::optional<QImage> made = PixmapCache::findImage(key)) {
        show(*made);
        return;
    }
    // Decoding a photo takes longer than a frame: the kind's symbol shows
    // until the picture is ready, made on the pool.
    const quint64 asked = ++m_thumbnailRequest;
    // The watcher is the chip's child, so deleting the chip also drops the callback. The job holds
    // its own copies of path, side and ratio and touches no widget.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, asked, show] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        if (image.isNull())
            return;
        // Stored before the check below, so a picture too late for this chip can still serve
        // another. An unreadable one has returned already, leaving the symbol in place and nothing
        // in the cache.
        PixmapCache::insertImage(key, image);
        // A later file or status has taken the chip meanwhile.
        if (asked == m_thumbnailRequest)
            show(image);
    });
    // Set after connecting, so a job that ends quickly cannot finish before anyone listens.
    watcher->setFuture(
        QtConcurrent::run(&ThreadPools::background(), [path, side, dpr] { return thumbnailImage(path, side, dpr); }));
}

void AttachmentChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = NamedColors::color(NamedColor::Label, palette());
    fill.setAlphaF(0.07f);
    // Half the height as radius makes the ends round: a chip 32 high gives a rectangle 31 high and
    // a radius of 15.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void AttachmentChip::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange && !m_symbol.isNull())
        refresh();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
