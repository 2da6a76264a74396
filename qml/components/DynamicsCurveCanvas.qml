import QtQuick
import VelquartStudio
import "DynamicsCurve.js" as Curve

// The transfer curve of a rack compressor card: grid, dashed unity line, the amber
// gain-reduction area, the glowing curve and the threshold marker. It paints only when its
// size, threshold or ratio change (or its owner asks), never on a timer.
Canvas {
    id: canvas

    property real threshold: -20
    property real ratio: 1

    QtObject {
        id: d
        readonly property var gridInputs: [-60, -48, -36, -24, -12, 0]
        readonly property var gridOutputs: [-48, -36, -24, -12, 0]
        readonly property int glowSamples: 100
        readonly property int areaSamples: 48
    }

    function curvePath(ctx, f, th, r) {
        ctx.beginPath()
        for (let i = 0; i <= d.glowSamples; ++i) {
            const x = -60 + 60 * i / d.glowSamples
            const px = Curve.xx(f, x)
            const py = Curve.yy(f, Curve.outDb(x, th, r))
            if (i === 0)
                ctx.moveTo(px, py)
            else
                ctx.lineTo(px, py)
        }
    }

    antialiasing: true

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onThresholdChanged: requestPaint()
    onRatioChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const f = Curve.frame(width, height)
        const th = Curve.threshold(threshold)
        const r = Curve.ratio(ratio)
        const baseY = f.h - f.bottom

        ctx.lineWidth = 1
        ctx.globalAlpha = 1
        ctx.strokeStyle = "#182128"
        ctx.beginPath()
        for (const db of d.gridInputs) {
            ctx.moveTo(Curve.xx(f, db), f.top)
            ctx.lineTo(Curve.xx(f, db), baseY)
        }
        for (const db of d.gridOutputs) {
            ctx.moveTo(f.left, Curve.yy(f, db))
            ctx.lineTo(f.w - f.right, Curve.yy(f, db))
        }
        ctx.stroke()

        ctx.strokeStyle = "#FFFFFF"
        ctx.globalAlpha = 0.22
        ctx.beginPath()
        for (let a = -60; a <= -10; a += 10) {
            ctx.moveTo(Curve.xx(f, a), Curve.yy(f, a))
            ctx.lineTo(Curve.xx(f, a + 5), Curve.yy(f, a + 5))
        }
        ctx.stroke()

        ctx.fillStyle = Theme.amber
        ctx.globalAlpha = 0.12
        ctx.beginPath()
        ctx.moveTo(Curve.xx(f, th), Curve.yy(f, th))
        for (let i = 0; i <= d.areaSamples; ++i) {
            const x = th + (0 - th) * i / d.areaSamples
            ctx.lineTo(Curve.xx(f, x), Curve.yy(f, Curve.outDb(x, th, r)))
        }
        ctx.lineTo(Curve.xx(f, 0), Curve.yy(f, 0))
        ctx.closePath()
        ctx.fill()

        ctx.strokeStyle = Theme.accent
        ctx.globalAlpha = 0.15
        ctx.lineWidth = 6
        ctx.lineCap = "round"
        curvePath(ctx, f, th, r)
        ctx.stroke()

        const gradient = ctx.createLinearGradient(f.left, baseY, f.w - f.right, f.top)
        gradient.addColorStop(0, Theme.accent)
        gradient.addColorStop(0.58, Theme.amber)
        gradient.addColorStop(1, Theme.accent)
        ctx.globalAlpha = 1
        ctx.lineWidth = 2.2
        ctx.strokeStyle = gradient
        curvePath(ctx, f, th, r)
        ctx.stroke()

        const mx = Curve.xx(f, th)
        ctx.strokeStyle = Theme.amber
        ctx.globalAlpha = 0.72
        ctx.lineWidth = 1
        ctx.beginPath()
        for (let y = f.top; y < baseY; y += 8) {
            ctx.moveTo(mx, y)
            ctx.lineTo(mx, Math.min(y + 4, baseY))
        }
        ctx.stroke()

        ctx.fillStyle = Theme.amber
        ctx.globalAlpha = 0.18
        ctx.beginPath()
        ctx.arc(mx, Curve.yy(f, th), 6, 0, 2 * Math.PI)
        ctx.fill()
        ctx.globalAlpha = 1
        ctx.beginPath()
        ctx.arc(mx, Curve.yy(f, th), 2.8, 0, 2 * Math.PI)
        ctx.fill()
    }
}
