// Every page of the window at the minimum size, at the default size and at one between:
// every card holds what it shows (each visible text and value control lies inside its card
// and inside every clipping frame between them), nothing lies on another control of the same
// card, no two cards overlap and no card lies under a sideways scroll bar; the sliders keep a
// usable track and the key control its marks and captions. Screenshots of every page at each
// size go to the screenshot folder (see saveScreenshot). Keys with a tooltip keep their own
// hover face.

#include "WindowHarness.h"

#include <QImage>
#include <QMetaObject>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace window_test;

namespace {

// Rounding of layouts and text metrics.
constexpr qreal kTolerance = 1.0;

struct WindowSize
{
    int width;
    int height;
    const char *name;
};

constexpr WindowSize kSizes[] = {{1260, 800, "minimum"}, {1372, 860, "between"}, {1484, 920, "default"}};

constexpr const char *kPageNames[] = {"music", "mic", "reverb", "echo", "main", "surround", "center", "sub", "system"};

// True when the object is of the QML type `name` or of a type built on it.
bool isType(const QObject *object, const char *name)
{
    const QByteArray plain(name);
    const QByteArray compiled = plain + "_QMLTYPE_";
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QByteArray className(meta->className());
        if (className == plain || className.startsWith(compiled))
            return true;
    }
    return false;
}

bool isCard(const QQuickItem *item)
{
    return isType(item, "StudioPanel");
}

bool isText(const QQuickItem *item)
{
    return isType(item, "QQuickText");
}

bool isValueControl(const QQuickItem *item)
{
    for (const char *type : {"StudioKnob", "StudioFader", "ParameterSlider", "InputFader", "KeyControl",
                             "StudioComboBox", "ValueField", "SoftButton", "LevelMeter"})
        if (isType(item, type))
            return true;
    return false;
}

// A list or scroll view: what it holds is cut at its edges by design.
bool isScroller(const QQuickItem *item)
{
    return isType(item, "QQuickFlickable");
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// What the item draws, in scene coordinates: a text's laid-out lines, else its box.
QRectF drawnRect(const QQuickItem *item)
{
    const QRectF local = isText(item) ? item->boundingRect() : QRectF(0, 0, item->width(), item->height());
    return item->mapRectToScene(local);
}

QRectF boxOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool inside(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - kTolerance && inner.top() >= outer.top() - kTolerance
           && inner.right() <= outer.right() + kTolerance && inner.bottom() <= outer.bottom() + kTolerance;
}

bool overlap(const QRectF &a, const QRectF &b)
{
    const QRectF common = a.intersected(b);
    return common.width() > kTolerance && common.height() > kTolerance;
}

// The EQ plot lays its nodes, guide labels and inspector cards over its grid by design.
bool onThePlot(const QQuickItem *item)
{
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up->objectName() == QLatin1String("plotContainer"))
            return true;
    return false;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
        if (up == ancestor)
            return true;
    return false;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("[%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The item's named ancestors down to it, for a readable failure.
QString pathOf(const QQuickItem *item)
{
    QStringList names;
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (!up->objectName().isEmpty())
            names.prepend(up->objectName());
    QString what = names.join(QLatin1Char('/'));
    if (isText(item))
        what += QStringLiteral(" \"%1\"").arg(item->property("text").toString());
    else
        what += QStringLiteral(" (%1)").arg(QString::fromLatin1(item->metaObject()->className()));
    return what;
}

// A visible element of a card: a text or a value control, with the card it belongs to and
// the clipping frames between them.
struct Element
{
    QQuickItem *item;
    QQuickItem *card;
    std::vector<QQuickItem *> clips;
};

struct Card
{
    QQuickItem *item;
    QRectF visible; // its box cut by every clipping frame above it
};

class PageSurvey
{
public:
    explicit PageSurvey(QQuickItem *page) { walk(page, nullptr, {}); }

    std::vector<Card> cards;
    std::vector<Element> elements;
    std::vector<QQuickItem *> scrollBars;

private:
    void walk(QQuickItem *item, QQuickItem *card, std::vector<QQuickItem *> clips)
    {
        if (!item->isVisible() || effectiveOpacity(item) < 0.01)
            return;
        if (isType(item, "QQuickScrollBar")) {
            scrollBars.push_back(item);
            return;
        }
        if (card && (isText(item) || isValueControl(item))) {
            const bool blank = isText(item) && item->property("text").toString().trimmed().isEmpty();
            if (!blank)
                elements.push_back({item, card, clips});
        }
        if (isCard(item)) {
            QRectF visible = boxOf(item);
            for (QQuickItem *clip : clips)
                visible = visible.intersected(boxOf(clip));
            cards.push_back({item, visible});
            card = item;
            clips.clear();
        }
        // What a list or scroll view holds is checked through the view itself.
        if (card && isScroller(item) && item != card)
            return;
        if (item->clip())
            clips.push_back(item);
        for (QQuickItem *child : item->childItems())
            walk(child, card, clips);
    }
};

// Every fault of the page, one line each.
QStringList layoutFaults(const PageSurvey &survey)
{
    QStringList faults;
    for (const Element &e : survey.elements) {
        const QRectF drawn = drawnRect(e.item);
        if (!inside(drawn, boxOf(e.card)))
            faults << QStringLiteral("%1 %2 leaves its card %3 %4")
                          .arg(pathOf(e.item), describe(drawn), pathOf(e.card), describe(boxOf(e.card)));
        for (QQuickItem *clip : e.clips)
            if (!inside(drawn, boxOf(clip)))
                faults << QStringLiteral("%1 %2 is cut by %3 %4")
                              .arg(pathOf(e.item), describe(drawn), pathOf(clip), describe(boxOf(clip)));
    }
    for (size_t i = 0; i < survey.elements.size(); ++i)
        for (size_t j = i + 1; j < survey.elements.size(); ++j) {
            const Element &a = survey.elements[i];
            const Element &b = survey.elements[j];
            if (a.card != b.card || isAncestor(a.item, b.item) || isAncestor(b.item, a.item)
                || (onThePlot(a.item) && onThePlot(b.item)))
                continue;
            if (overlap(drawnRect(a.item), drawnRect(b.item)))
                faults << QStringLiteral("%1 %2 lies on %3 %4")
                              .arg(pathOf(a.item), describe(drawnRect(a.item)), pathOf(b.item),
                                   describe(drawnRect(b.item)));
        }
    for (size_t i = 0; i < survey.cards.size(); ++i) {
        const Card &a = survey.cards[i];
        for (size_t j = i + 1; j < survey.cards.size(); ++j) {
            const Card &b = survey.cards[j];
            if (isAncestor(a.item, b.item) || isAncestor(b.item, a.item))
                continue;
            if (overlap(a.visible, b.visible))
                faults << QStringLiteral("card %1 %2 overlaps card %3 %4")
                              .arg(pathOf(a.item), describe(a.visible), pathOf(b.item), describe(b.visible));
        }
        for (QQuickItem *bar : survey.scrollBars)
            if (overlap(a.visible, boxOf(bar)))
                faults << QStringLiteral("card %1 %2 lies under the scroll bar %3")
                              .arg(pathOf(a.item), describe(a.visible), describe(boxOf(bar)));
    }
    return faults;
}

// The narrowest track a slider keeps: its track at the slider's own implicit width.
constexpr qreal kUsableTrack = 88;
// The key control's captions stand clearly apart.
constexpr qreal kCaptionGap = 6;

QQuickItem *childNamed(QQuickItem *item, const QString &name)
{
    return qobject_cast<QQuickItem *>(findNamedObject(item, name));
}

// The sliders keep a usable track; the key control keeps its marks inside the tape window
// and its three captions apart.
QStringList controlFaults(const PageSurvey &survey)
{
    QStringList faults;
    for (const Element &e : survey.elements) {
        if (isType(e.item, "ParameterSlider")) {
            QQuickItem *track = childNamed(e.item, QStringLiteral("track"));
            if (track && track->width() < kUsableTrack)
                faults << QStringLiteral("%1 has a track of %2 px").arg(pathOf(e.item)).arg(track->width());
        }
        if (!isType(e.item, "KeyControl"))
            continue;
        const QRectF tape = boxOf(childNamed(e.item, QStringLiteral("tapeWindow")));
        for (int i = 0; i < 5; ++i) {
            QQuickItem *mark = childNamed(e.item, QStringLiteral("mark%1").arg(i));
            // The sign and digits of the mark (its first child), not its click cell.
            const QRectF drawn = boxOf(mark->childItems().constFirst());
            if (!inside(drawn, tape))
                faults << QStringLiteral("%1 %2 leaves the tape window %3")
                              .arg(pathOf(mark), describe(drawn), describe(tape));
        }
        std::vector<QRectF> captions;
        for (const Element &other : survey.elements)
            if (isText(other.item) && isAncestor(e.item, other.item)
                && !isAncestor(childNamed(e.item, QStringLiteral("tapeWindow")), other.item))
                captions.push_back(drawnRect(other.item));
        std::sort(captions.begin(), captions.end(),
                  [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
        for (size_t i = 1; i < captions.size(); ++i)
            if (captions[i].left() - captions[i - 1].right() < kCaptionGap)
                faults << QStringLiteral("%1: captions %2 and %3 run together")
                              .arg(pathOf(e.item), describe(captions[i - 1]), describe(captions[i]));
    }
    return faults;
}

class LayoutFitTest : public WindowTest
{
protected:
    // Shows the page and waits until its layout has settled at the window's size.
    QQuickItem *showPage(int section)
    {
        harness.window()->setProperty("selectedSection", section);
        QQuickItem *stack = harness.item(QStringLiteral("pageStack"));
        QQuickItem *page =
            section == 0 ? harness.item(QStringLiteral("musicPage")) : harness.item(QStringLiteral("sectionWorkspace"));
        EXPECT_TRUE(harness.waitUntil([&] { return page->isVisible() && page->width() == stack->width(); }));
        if (section == 8) {
            EXPECT_TRUE(harness.waitUntil([&] { return harness.find(QStringLiteral("systemWorkspaceImpl")); }));
        }
        harness.settle();
        harness.settle();
        return page;
    }

    void resizeTo(const WindowSize &size)
    {
        QQuickWindow *window = harness.window();
        window->resize(size.width, size.height);
        const qreal pageWidth = size.width - 2 * 12 - 170 - 12;
        ASSERT_TRUE(harness.waitUntil([&] {
            return window->width() == size.width && window->height() == size.height
                   && harness.item(QStringLiteral("pageStack"))->width() == pageWidth;
        }));
        harness.moveAway();
        harness.settle();
    }
};

} // namespace

TEST_F(LayoutFitTest, EveryCardHoldsItsContentOnEveryPageFromTheMinimumSizeUp)
{
    for (const WindowSize &size : kSizes) {
        resizeTo(size);
        for (int section = 0; section <= 8; ++section) {
            const QString page =
                QStringLiteral("%1-%2").arg(QLatin1String(size.name), QLatin1String(kPageNames[section]));
            SCOPED_TRACE(page.toStdString());
            showPage(section);
            const PageSurvey survey(harness.window()->contentItem());
            EXPECT_GE(survey.cards.size(), section == 8 ? 9u : 5u);
            const QStringList faults = layoutFaults(survey) + controlFaults(survey);
            EXPECT_TRUE(faults.isEmpty())
                << faults.size() << " faults:\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
            auto *rack = qobject_cast<QQuickItem *>(
                harness.find(section == 0 ? QStringLiteral("musicRackView") : QStringLiteral("rackView")));
            const bool rackShown = rack && rack->isVisible();
            std::printf("%s: %zu cards, %zu texts and controls, %lld faults; scrolled panels %g px in %g px\n",
                        qPrintable(page), survey.cards.size(), survey.elements.size(),
                        static_cast<long long>(faults.size()),
                        rackShown ? rack->property("contentWidth").toReal() : 0.0, rackShown ? rack->width() : 0.0);
            EXPECT_FALSE(harness.screenshot(page).isEmpty());
        }
    }
}

namespace {

// Pixels that differ between two grabs of the same region.
int changedPixels(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return changed;
}

// A visible text with exactly this content anywhere under the item, popups included.
bool textShown(QQuickItem *item, const QString &text)
{
    if (!item->isVisible())
        return false;
    if (isText(item) && item->property("text").toString() == text)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return textShown(child, text); });
}

bool textShown(QQuickWindow *window, const QString &text)
{
    return textShown(window->contentItem(), text);
}

} // namespace

// A key with a tooltip changes its face under the pointer like any other key, and its
// tooltip still shows. The USB key, which has no tooltip, is the yardstick.
TEST_F(LayoutFitTest, KeysWithATooltipShowTheirHoverFaceAndTheTooltip)
{
    QQuickWindow *window = harness.window();
    struct Case
    {
        const char *key;
        const char *tip;
    };
    const auto grab = [&](const QRect &box) {
        harness.settle();
        return window->grabWindow().copy(box);
    };
    const auto hoverChange = [&](QQuickItem *key) {
        const QRect box = boxOf(key).toAlignedRect();
        harness.moveAway();
        harness.settle();
        const QImage idle = grab(box);
        harness.moveTo(harness.scenePoint(key));
        return std::make_pair(box, idle);
    };

    const int yardstick = [&] {
        QQuickItem *usb = harness.item(QStringLiteral("usbKey"));
        auto [box, idle] = hoverChange(usb);
        // The face eases in over 80 ms.
        QTest::qWait(300);
        return changedPixels(idle, grab(box));
    }();
    std::printf("the USB key changes %d pixels under the pointer\n", yardstick);
    ASSERT_GT(yardstick, 100);

    for (const Case &c :
         {Case{"aboutKey", "About Velquart T388"}, Case{"supportKey", "Export bounded T388 diagnostics"}}) {
        SCOPED_TRACE(c.key);
        QQuickItem *key = harness.item(QString::fromLatin1(c.key));
        auto [box, idle] = hoverChange(key);
        EXPECT_TRUE(harness.waitUntil([&] { return textShown(window, QString::fromUtf8(c.tip)); }));
        const int changed = changedPixels(idle, grab(box));
        std::printf("%s changes %d pixels under the pointer\n", c.key, changed);
        EXPECT_GT(changed, yardstick / 3);
    }

    // The About card's close key.
    harness.click(QStringLiteral("aboutKey"));
    ASSERT_TRUE(harness.waitUntil([&] { return harness.property("aboutDialog", "opened").toBool(); }));
    QQuickItem *close = qobject_cast<QQuickItem *>(harness.objectIn("aboutDialog", "closeButton"));
    ASSERT_NE(close, nullptr);
    auto [box, idle] = hoverChange(close);
    EXPECT_TRUE(harness.waitUntil([&] { return textShown(window, QStringLiteral("Close")); }));
    const int changed = changedPixels(idle, grab(box));
    std::printf("the close key changes %d pixels under the pointer\n", changed);
    EXPECT_GT(changed, yardstick / 3);
}
