/*
 * Drives a real ClickableImage with simulated mouse events and with picture files written to a
 * temporary folder. The click test counts emitted signals, and the loading test goes on to check
 * scaling by reading pixels from a grab of the widget. Its steps build on each other: the picture
 * loaded first must survive two failed loads to be there for the scaling checks.
 */
#include "widgets/ClickableImage.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestClickableImage : public QObject {
    Q_OBJECT

private slots:
    void clickNeedsReleaseOverThePicture();
    void loadsFilesAndRefusesOthers();
};

void TestClickableImage::clickNeedsReleaseOverThePicture() {
    ClickableImage img;
    img.resize(40, 40);
    img.show();
    QVERIFY(QTest::qWaitForWindowExposed(&img));
    QCOMPARE(img.cursor().shape(), Qt::PointingHandCursor);
    // The spy counts over the whole test, so a count that stays at 1 shows that the later actions
    // emitted nothing.
    QSignalSpy spy(&img, &ClickableImage::clicked);

    QTest::mouseClick(&img, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(&img, Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(spy.count(), 1);
    // Pressed on the picture, released beside it: no click, as with a button.
    QTest::mousePress(&img, Qt::LeftButton, {}, QPoint(20, 20));
    // x = 60 lies outside the 40 x 40 widget.
    QTest::mouseRelease(&img, Qt::LeftButton, {}, QPoint(60, 20));
    QCOMPARE(spy.count(), 1);
}

void TestClickableImage::loadsFilesAndRefusesOthers() {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("标志.png"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png));
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    ClickableImage img;
    QString error;
    QVERIFY2(img.loadPicture(png, &error), qPrintable(error));
    QCOMPARE(img.picture().size(), QSize(30, 20));
    QCOMPARE(img.sizeHint(), QSize(30, 20));

    // A failed load keeps the picture shown and names the file.
    QVERIFY(!img.loadPicture(bad, &error));
    QVERIFY(error.contains(bad));
    QVERIFY(!img.loadPicture(dir.filePath(QStringLiteral("missing.png")), &error));
    QCOMPARE(img.picture().size(), QSize(30, 20));

    // Stretched, the picture covers the whole label; fitted, it keeps its proportions.
    img.setStretch(true);
    // The label is wider than the picture's 3:2 shape: at the full height of 70 a fitted picture
    // is 105 wide, which leaves bare strips at the sides. (2, 2) lies in such a strip and (95, 35)
    // in the middle.
    img.resize(190, 70);
    QImage shot = img.grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::red));
    img.setStretch(false);
    shot = img.grab().toImage();
    QCOMPARE(shot.pixelColor(95, 35), QColor(Qt::red));
    QVERIFY(shot.pixelColor(2, 2) != QColor(Qt::red));

    img.clearPicture();
    QVERIFY(!img.hasPicture());
}

QTEST_MAIN(TestClickableImage)
#include "tst_clickableimage.moc"
