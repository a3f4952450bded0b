// Zoom and pan of a plot's time axis, as a uPlot plugin:
//   the wheel zooms about the cursor (in log space on a log axis),
//   Ctrl-drag (⌘-drag) zooms to the dragged range — a plain drag too when
//     the plot has no other use for it (`pick` absent),
//   Shift-drag pans,
//   a double-click returns to the data's whole range (uPlot's own reset).
// The value axis follows the data shown. A plain drag over a plot with a
// `pick` is handed to it (the range of a straight line). The plot's element
// carries the time axis's range in data-x-min and data-x-max.

const zoomStep = 0.8;

// The time axis's range for pixels [left, right] of the plotting area.
function rangeOf(u, left, right) {
  return { min: u.posToVal(left, "x"), max: u.posToVal(right, "x") };
}

function zoomed(u, range) {
  u.studioZoomed = true;
  u.setScale("x", range);
}

function markRange(u) {
  const el = u.root.parentElement;
  if (!el) return;
  el.dataset.xMin = u.scales.x.min;
  el.dataset.xMax = u.scales.x.max;
  el.dataset.zoomed = u.studioZoomed ? "1" : "0";
}

export function zoomPan(pick) {
  let zoomDrag = false;
  return {
    hooks: {
      init: [(u) => {
        const over = u.over;
        // Caught on the way down, before uPlot's own handlers start a selection.
        over.parentNode.addEventListener("mousedown", (e) => {
          if (e.button !== 0) return;
          zoomDrag = e.ctrlKey || e.metaKey || !pick;
          if (!e.shiftKey) return;
          e.stopPropagation();
          e.preventDefault();
          let last = e.clientX;
          const move = (m) => {
            const dx = m.clientX - last;
            last = m.clientX;
            if (dx !== 0) zoomed(u, rangeOf(u, -dx, over.clientWidth - dx));
          };
          const up = () => {
            document.removeEventListener("mousemove", move);
            document.removeEventListener("mouseup", up);
          };
          document.addEventListener("mousemove", move);
          document.addEventListener("mouseup", up);
        }, true);
        over.addEventListener("wheel", (e) => {
          e.preventDefault();
          const x = e.clientX - over.getBoundingClientRect().left, w = over.clientWidth;
          const f = e.deltaY < 0 ? zoomStep : 1 / zoomStep;
          zoomed(u, rangeOf(u, x - x * f, x + (w - x) * f));
        }, { passive: false });
        // Before uPlot's own reset, so that its redraw sees the plot unzoomed.
        over.parentNode.addEventListener("dblclick", () => { u.studioZoomed = false; }, true);
      }],
      setSelect: [(u) => {
        if (u.select.width < 4) return;
        const left = u.select.left, right = left + u.select.width;
        u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
        if (zoomDrag) zoomed(u, rangeOf(u, left, right));
        else pick(u.posToVal(left, "x"), u.posToVal(right, "x"));
      }],
      setScale: [(u, key) => key === "x" && markRange(u)],
      ready: [markRange],
    },
  };
}

// The options every zoomable plot shares: uPlot's selection drawn but not
// applied (the plugin decides what a drag does).
export const dragOptions = { drag: { x: true, y: false, setScale: false } };

// A log axis's range as asked (uPlot widens it to whole decades otherwise,
// so that a zoom or a pan would jump by decades): the data's own from end to end.
export const exactRange = (u, min, max) => [min, max];
