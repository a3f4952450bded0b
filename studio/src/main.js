// The page of `welltest studio`. Every number it shows comes from the
// program's API (app/studio/StudioServer.h): the page draws and asks, the
// program reads, analyses and models.
import uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import "./style.css";
import { dragOptions, exactRange, zoomPan } from "./zoom.js";

const token = new URLSearchParams(location.search).get("token") ?? "";
const $ = (id) => document.getElementById(id);
const propertyKeys = ["thickness", "viscosity", "volumeFactor", "porosity", "totalCompressibility", "wellRadius"];
const colours = ["#1d3557", "#e63946", "#2a9d8f", "#f4a261", "#6a4c93", "#8d99ae"];

let data = null;        // the last answer of /api/data
let model = null;       // the last answer of /api/model
let historyPlot = null, logLogPlot = null, linePlot = null;
// The ranges of the √t, ¼-root and Cartesian lines picked on their plots
// (elapsed time, h); the semilog and Horner lines share the radial-flow range.
let lineRanges = {};
let modelVersion = 0;

function status(text, error = false) {
  $("status").textContent = text;
  $("status").className = error ? "error" : "";
}

async function api(method, path, body, raw = false) {
  const init = { method, headers: { "X-Welltest-Token": token } };
  if (body !== undefined) {
    init.body = raw ? body : JSON.stringify(body);
    init.headers["Content-Type"] = raw ? "application/octet-stream" : "application/json";
  }
  const res = await fetch(path, init);
  const answer = await res.json().catch(() => ({ error: `HTTP ${res.status}` }));
  if (!res.ok) throw new Error(answer.error ?? `HTTP ${res.status}`);
  return answer;
}

const numberOf = (id) => {
  const v = $(id).value.trim();
  return v === "" ? null : Number(v);
};

// The import options, keyed by welltest data's flags (app/studio/StudioImport.h):
// an empty field or an unticked box leaves the command's default.
const importFields = () => [...document.querySelectorAll("[data-option]")];

function importOptions() {
  const options = {};
  for (const el of importFields()) {
    const key = el.dataset.option;
    if (el.type === "checkbox") {
      if (el.checked) options[key] = true;
      continue;
    }
    const v = el.value.trim();
    if (v === "") continue;
    // Cuts are separated by ";" (a cut between two date-times has a comma of its own).
    options[key] = key === "cut" ? v.split(";").map((c) => c.trim()).filter(Boolean) : v;
  }
  return options;
}

function setImportOptions(options = {}) {
  for (const el of importFields()) {
    const v = options[el.dataset.option];
    if (el.type === "checkbox") el.checked = v === true;
    else el.value = v === undefined || v === null ? "" : Array.isArray(v) ? v.join("; ") : v;
  }
}

function request() {
  const properties = {};
  for (const k of propertyKeys) {
    const v = numberOf(`prop-${k}`);
    if (v !== null) properties[k] = v;
  }
  const from = numberOf("range-from"), to = numberOf("range-to");
  return {
    gauge: $("gauge").value,
    rates: $("rates").value || null,
    properties,
    bourdetL: numberOf("bourdetL") ?? 0.1,
    period: Number($("period").value) || null,
    semilogRange: from !== null && to !== null ? [from, to] : null,
    lineRanges,
    import: importOptions(),
  };
}

// The session file: what the page shows, so that a reload resumes it.
let saveTimer = null;
function saveSession() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    const r = request();
    r.model = { permeability: numberOf("model-k"), storage: numberOf("model-C"), skin: Number($("skin").value) };
    api("PUT", "/api/session", r).catch((e) => status(e.message, true));
  }, 300);
}

function fillSelect(select, files, chosen, blank) {
  select.innerHTML = "";
  if (blank) select.add(new Option(blank, ""));
  for (const f of files) select.add(new Option(f, f));
  if (chosen !== undefined && chosen !== null) select.value = chosen;
}

async function listFiles(keep = {}) {
  const answer = await api("GET", "/api/files");
  $("folder").textContent = answer.folder;
  fillSelect($("gauge"), answer.files, keep.gauge ?? $("gauge").value);
  fillSelect($("rates"), answer.files, keep.rates ?? $("rates").value, "(none)");
}

async function upload(files) {
  for (const f of files) {
    await api("POST", `/api/upload?name=${encodeURIComponent(f.name)}`, await f.arrayBuffer(), true);
    status(`uploaded ${f.name}`);
  }
  await listFiles();
}

function escapeHtml(s) {
  return String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

function showPreview(d) {
  const p = d.preview, g = p.gauge;
  const rows = [
    ["gauge", `${escapeHtml(d.gauge)}: ${g.rows} rows, header at line ${g.headerLine ?? "none"}`],
    ["time", `${escapeHtml(g.timeColumn)} (${escapeHtml(g.timeUnit)}, ${g.timeUnitFrom})`],
    ["pressure", `${escapeHtml(g.pressureColumn)} (${escapeHtml(g.pressureUnit)}, ${g.pressureUnitFrom}, ${g.pressureReference})`],
    ["time 0", escapeHtml(`${p.timeZero.dateTime ?? ""} ${p.timeZero.from}`)],
    ["periods", d.periods.map((f, i) => `${i + 1}: ${f.duration} h at ${f.rate} m³/d`).join("; ")],
  ];
  if (p.edits?.length)
    rows.push(["edits", p.edits.map((e) => escapeHtml(`${e.edit} ${e.detail}: ${e.pointsBefore} → ${e.pointsAfter} points`)).join("; ")]);
  if (p.rates) rows.splice(3, 0, ["rates", `${escapeHtml(p.rates.source ?? "")} (${escapeHtml(p.rates.unit)})`]);
  const findings = [...d.quality, ...p.warnings];
  $("preview").innerHTML =
    `<table id="preview-table">${rows.map(([k, v]) => `<tr><th>${k}</th><td>${v}</td></tr>`).join("")}</table>` +
    `<ul class="findings" id="findings">${findings.length ? findings.map((f) => `<li>${escapeHtml(f)}</li>`).join("") : "<li>no data-quality findings</li>"}</ul>` +
    `<ul class="notes">${[...p.importNotes, ...p.notes].map((n) => `<li>${escapeHtml(n)}</li>`).join("")}</ul>`;
}

function plotSize(el) {
  return { width: Math.max(380, el.clientWidth), height: 320 };
}

function drawHistory() {
  const el = $("history-plot");
  const h = data.history;
  const series = [{ label: "t (h)" }, { label: "p (MPa)", stroke: colours[0], points: { show: false } }];
  const table = [h.time, h.pressure];
  if (model) {
    const m = uPlot.join([[h.time, h.pressure], [model.history.time, model.history.pressure]]);
    table.splice(0, 2, ...m);
    series.push({ label: "model p (MPa)", stroke: colours[1], dash: [6, 4], points: { show: false }, spanGaps: true });
  }
  historyPlot = redraw(historyPlot, series, table, () => new uPlot({ ...plotSize(el), title: "Pressure history", series,
    scales: { x: { time: false } }, axes: [{ label: "time (h)" }, { label: "pressure (MPa)" }],
    cursor: dragOptions, plugins: [zoomPan()] }, table, el));
}

// A plot with the same series takes the new data in place (a slider moving
// the model redraws without building the plot anew); otherwise it is built.
function redraw(plot, series, table, build) {
  const key = series.map((x) => x.label).join("|");
  if (plot && plot.studioKey === key) {
    // A zoomed plot keeps its range when the model moves.
    const { min, max } = plot.scales.x;
    plot.setData(table);
    if (plot.studioZoomed) plot.setScale("x", { min, max });
    return plot;
  }
  plot?.destroy();
  const made = build();
  made.studioKey = key;
  return made;
}

const positiveOrNull = (v) => (v !== null && v > 0 ? v : null);

function drawLogLog() {
  const el = $("loglog-plot");
  const chosen = Number($("period").value);
  const parts = [], series = [{ label: "Δt (h)" }];
  // Data as points (Δp filled, derivative open), the model as dashed lines.
  const add = (r, name, change, derivative, dash) => {
    parts.push([r.elapsed.map(positiveOrNull), r.change.map(positiveOrNull), r.derivative.map(positiveOrNull)]);
    series.push({ label: `Δp ${name}`, stroke: change, dash, points: { show: !dash, size: 3, fill: change }, width: dash ? 2 : 0, spanGaps: true });
    series.push({ label: `derivative ${name}`, stroke: derivative, dash, points: { show: !dash, size: 3, fill: "#fff" }, width: dash ? 2 : 0, spanGaps: true });
  };
  const shown = data.responses.filter((r) => !chosen || r.period === chosen);
  shown.forEach((r, i) => add(r, `p${r.period}`, colours[(2 * i) % colours.length], colours[(2 * i + 2) % colours.length]));
  if (model)
    model.responses.filter((r) => !chosen || r.period === chosen)
      .forEach((r) => add(r, `model p${r.period}`, "#e63946", "#f4a261", [6, 4]));
  // The radial-flow line: the derivative's level, its slope m, drawn as the
  // command's log-log plot draws it (from half the range's start to twice its end).
  const { line } = semilogLine(data);
  if (line && line.fit.slope > 0) {
    parts.push([[line.range.from_h / 2, line.range.to_h * 2], [line.fit.slope, line.fit.slope]]);
    series.push({ label: "radial flow", stroke: "#111", width: 2, dash: [2, 3], points: { show: false }, spanGaps: true });
  }
  // One x column for all series, each part's x cleaned of the points a log axis cannot show.
  const cleaned = parts.map(([x, ...ys]) => {
    const keep = x.map((v, i) => v !== null && i);
    const idx = keep.filter((i) => i !== false);
    return [idx.map((i) => x[i]), ...ys.map((y) => idx.map((i) => y[i]))];
  });
  const table = uPlot.join(cleaned);
  logLogPlot = redraw(logLogPlot, series, table, () => new uPlot({
    ...plotSize(el), title: "Δp and Bourdet derivative", series,
    scales: { x: { time: false, distr: 3, range: exactRange }, y: { distr: 3 } },
    axes: [{ label: "elapsed time Δt (h)" }, { label: "Δp, derivative (MPa)" }],
    cursor: dragOptions,
    plugins: [zoomPan((a, b) => {
      $("range-from").value = a.toPrecision(4);
      $("range-to").value = b.toPrecision(4);
      analyse().catch((e) => status(e.message, true));
    })],
  }, table, el));
}

// The specialised plot chosen, as the server drew it (app/plot/StraightLineFigures):
// x on a log axis holds log10 values, plotted as the times themselves.
function drawLinePlot() {
  const el = $("line-plot-area");
  const chosen = $("line-plot").value;
  const fig = data.plots.find((p) => p.plot === chosen) ?? data.plots[0];
  if (!fig) {
    linePlot?.destroy();
    linePlot = null;
    $("line-results").innerHTML = "<li>no straight-line plot of this period</li>";
    return;
  }
  const X = (x) => (x === null ? null : fig.logX ? 10 ** x : x);
  const sorted = (xs, ...ys) => {
    const idx = xs.map((_, i) => i).filter((i) => xs[i] !== null).sort((a, b) => xs[a] - xs[b]);
    return [idx.map((i) => xs[i]), ...ys.map((y) => idx.map((i) => y[i]))];
  };
  const xs = fig.x.map(X), line = fig.line;
  const inRange = fig.y.map((y, i) => (line && i >= line.first && i <= line.last ? y : null));
  const parts = [sorted(xs, fig.y, inRange)];
  const series = [{ label: fig.xLabel }, { label: fig.yLabel, stroke: colours[0], width: 0, points: { show: true, size: 3, fill: "#fff" } },
    { label: "fitted range", stroke: colours[1], width: 0, points: { show: true, size: 4, fill: colours[1] } }];
  if (line) {
    parts.push(sorted([X(line.from[0]), X(line.to[0])], [line.from[1], line.to[1]]));
    series.push({ label: `${fig.name} line`, stroke: "#111", width: 2, points: { show: false }, spanGaps: true });
    if (line.marker) {
      parts.push([[X(line.marker.at[0])], [line.marker.at[1]]]);
      series.push({ label: line.marker.label, stroke: colours[2], width: 0, points: { show: true, size: 8, fill: colours[2] } });
    }
  }
  const table = uPlot.join(parts);
  // A line's ends as drawn (read by the browser test).
  el.dataset.plot = fig.plot;
  el.dataset.line = line ? [...line.from, ...line.to].join(",") : "";
  el.dataset.range = lineRanges[fig.plot]?.join(",") ?? "";
  // Another plot, or the same with or without its line, is built anew.
  if (linePlot && linePlot.studioPlot !== fig.plot) {
    linePlot.destroy();
    linePlot = null;
  }
  linePlot = redraw(linePlot, series, table, () => new uPlot({
    ...plotSize(el), title: fig.title, series,
    scales: { x: { time: false, distr: fig.logX ? 3 : 1, dir: fig.reverseX ? -1 : 1, ...(fig.logX ? { range: exactRange } : {}) } },
    axes: [{ label: fig.xLabel }, { label: fig.yLabel }],
    cursor: dragOptions,
    plugins: [zoomPan((a, b) => pickOnLinePlot(fig, Math.min(a, b), Math.max(a, b)))],
  }, table, el));
  linePlot.studioPlot = fig.plot;
  const notes = [...(line?.annotations ?? []), ...(line?.notes ?? [])];
  if (!line) notes.push(fig.plot === "semilog" || fig.plot === "horner" ? "no radial-flow line: drag over the range to fit one"
    : "drag over the points to fit the line");
  $("line-results").innerHTML = notes.map((n) => `<li>${escapeHtml(n)}</li>`).join("");
}

// A range dragged on a specialised plot: the elapsed times of the points in it.
function pickOnLinePlot(fig, a, b) {
  const picked = fig.x.map((x, i) => [x === null ? null : fig.logX ? 10 ** x : x, fig.elapsed[i]])
    .filter(([x, t]) => x !== null && t !== null && x >= a && x <= b).map(([, t]) => t);
  if (picked.length < 3) return status("fewer than three points in the dragged range", true);
  const range = [Math.min(...picked), Math.max(...picked)];
  if (fig.plot === "semilog" || fig.plot === "horner") {
    $("range-from").value = range[0];
    $("range-to").value = range[1];
  } else {
    lineRanges = { ...lineRanges, [fig.plot]: range };
  }
  analyse().catch((e) => status(e.message, true));
}

function semilogLine(d) {
  const chosen = Number($("period").value);
  const period = d.results?.periods.find((p) => p.period === chosen) ?? d.results?.periods[0];
  return { period, line: period?.lines.find((l) => l.plot === "semilog"), storage: period?.lines.find((l) => l.plot === "unitSlope") };
}

function showResults() {
  const { period, line } = semilogLine(data);
  if (!line) {
    $("results").innerHTML = `<p>no radial-flow line in this period${period?.notes ? ": " + escapeHtml(period.notes.join("; ")) : ""}</p>`;
    return;
  }
  const r = line.results;
  const value = (key, id, digits = 5) =>
    r[key] ? `<tr><th>${key}</th><td class="value" id="${id}" data-value="${r[key].value}">${r[key].value.toPrecision(digits)}</td><td>${escapeHtml(r[key].unit)}</td></tr>` : "";
  $("results").innerHTML =
    `<p>semilog line of period ${period.period}: ${line.range.from_h.toPrecision(4)} to ${line.range.to_h.toPrecision(4)} h (${escapeHtml(line.range.source)}), ${line.fit.points} points, R² ${line.fit.r2.toFixed(5)}</p>` +
    `<table class="results">${value("permeability", "result-k")}${value("skin", "result-S", 4)}${value("slope", "result-m")}${value("pStar", "result-pstar", 7)}</table>` +
    (line.notes?.length ? `<p class="hint">${escapeHtml(line.notes.join("; "))}</p>` : "");
}

async function analyse() {
  status("analysing…");
  const req = request();
  data = await api("POST", "/api/data", req);
  showResults();
  // What the results shown were asked with (read by the browser test).
  $("results").dataset.range = req.semilogRange ? req.semilogRange.join(",") : "found";
  drawLogLog();
  const plots = data.plots.map((p) => p.plot).join(",");
  if ($("line-plot").dataset.plots !== plots) {
    const before = $("line-plot").value;
    $("line-plot").innerHTML = "";
    for (const p of data.plots) $("line-plot").add(new Option(p.name, p.plot));
    $("line-plot").dataset.plots = plots;
    if (data.plots.some((p) => p.plot === before)) $("line-plot").value = before;
  }
  drawLinePlot();
  status("ready");
  saveSession();
}

async function open(keepRange = false) {
  if (!$("gauge").value) throw new Error("choose a gauge file first");
  if (!keepRange) { $("range-from").value = ""; $("range-to").value = ""; lineRanges = {}; }
  status("reading…");
  const req = request();
  req.period = null;
  req.semilogRange = null;
  const first = await api("POST", "/api/data", req);
  const before = Number($("period").value);
  $("period").innerHTML = "";
  for (const r of first.responses) $("period").add(new Option(r.name, r.period));
  // The last period by default: a build-up, when the test ends with one.
  const periods = first.responses.map((r) => r.period);
  $("period").value = periods.includes(before) && keepRange ? before : periods[periods.length - 1];
  model = null;
  data = first;
  showPreview(first);
  drawHistory();
  await analyse();
  const { line, storage } = semilogLine(data);
  if (!keepRange || numberOf("model-k") === null) {
    if (line?.results.permeability) $("model-k").value = line.results.permeability.value.toPrecision(4);
    if (line?.results.skin) setSkin(line.results.skin.value);
    if (storage?.results.storage) $("model-C").value = storage.results.storage.value.toPrecision(4);
  }
}

function setSkin(v) {
  $("skin").value = v;
  $("skin-value").textContent = Number($("skin").value).toFixed(1);
}

// One model request at a time; a slider moved meanwhile asks again when it answers.
let modelBusy = false, modelAgain = false;
async function showModel() {
  if (!data) return;
  if (modelBusy) { modelAgain = true; return; }
  modelBusy = true;
  const started = performance.now();
  try {
    const req = request();
    req.model = { permeability: numberOf("model-k"), storage: numberOf("model-C"), skin: Number($("skin").value) };
    model = await api("POST", "/api/model", req);
    const answered = performance.now();
    drawLogLog();
    drawHistory();
    const drawn = performance.now();
    modelVersion += 1;
    const ms = performance.now() - started;
    const s = $("model-status");
    s.dataset.version = modelVersion;
    s.dataset.skin = req.model.skin;
    s.textContent = `${model.description}, S = ${req.model.skin}: redrawn ${ms.toFixed(0)} ms after the request (the server's answer ${(answered - started).toFixed(0)} ms, of which the engine and the data's reading ${model.milliseconds.toFixed(0)} ms; the plots ${(drawn - answered).toFixed(0)} ms)`;
    status("ready");
    saveSession();
  } catch (e) {
    status(e.message, true);
  } finally {
    modelBusy = false;
    if (modelAgain) { modelAgain = false; showModel(); }
  }
}

const report = (f) => (...a) => f(...a).catch((e) => status(e.message, true));

// The files read (again): a refusal of a file or an option is shown by the
// form with the program's message, and the preview no longer stands for the files.
async function read(keepRange) {
  $("import-error").textContent = "";
  const modelShown = model !== null;
  try {
    await open(keepRange);
  } catch (e) {
    $("import-error").textContent = e.message;
    $("preview").innerHTML = `<p class="error">not read: ${escapeHtml(e.message)}</p>`;
    throw e;
  }
  if (modelShown) await showModel();
}

$("open").addEventListener("click", report(() => read(false)));
for (const el of importFields())
  el.addEventListener("change", report(async () => {
    if (!$("gauge").value) return saveSession();
    await read(true);
  }));
$("apply-range").addEventListener("click", report(analyse));
$("line-plot").addEventListener("change", () => data && drawLinePlot());
$("period").addEventListener("change", report(async () => {
  lineRanges = {}; await analyse(); if (model) await showModel(); }));
$("skin").addEventListener("input", () => { setSkin($("skin").value); showModel(); });
$("show-model").addEventListener("click", () => showModel());
for (const id of ["model-k", "model-C"]) $(id).addEventListener("change", () => showModel());
// A property or the smoothing changed: the analysis (and the model) again.
const again = report(async () => {
  $("bourdetL-value").textContent = $("bourdetL").value;
  if (!data) return saveSession();
  await analyse();
  if (model) await showModel();
});
for (const id of propertyKeys.map((k) => `prop-${k}`)) $(id).addEventListener("change", again);
$("bourdetL").addEventListener("change", again);
$("bourdetL").addEventListener("input", () => ($("bourdetL-value").textContent = $("bourdetL").value));
$("upload").addEventListener("change", report(() => upload($("upload").files)));
const drop = $("data-panel");
drop.addEventListener("dragover", (e) => { e.preventDefault(); $("drop").classList.add("over"); });
drop.addEventListener("dragleave", () => $("drop").classList.remove("over"));
drop.addEventListener("drop", (e) => { e.preventDefault(); $("drop").classList.remove("over"); report(() => upload(e.dataTransfer.files))(); });

// Resume the session kept in the folder.
(async () => {
  const session = await api("GET", "/api/session");
  await listFiles(session);
  for (const k of propertyKeys) if (session.properties?.[k] !== undefined) $(`prop-${k}`).value = session.properties[k];
  if (session.lineRanges) lineRanges = session.lineRanges;
  setImportOptions(session.import);
  if (session.bourdetL !== undefined) $("bourdetL").value = $("bourdetL-value").textContent = session.bourdetL;
  if (session.gauge) {
    if (session.semilogRange) [$("range-from").value, $("range-to").value] = session.semilogRange;
    if (session.period) $("period").add(new Option("", session.period)), $("period").value = session.period;
    await read(true);
    if (session.model?.permeability) $("model-k").value = session.model.permeability;
    if (session.model?.storage) $("model-C").value = session.model.storage;
    if (session.model?.skin !== undefined) { setSkin(session.model.skin); await showModel(); }
  }
  status("ready");
  document.body.dataset.ready = "1";
})().catch((e) => { status(e.message, true); document.body.dataset.ready = "1"; });
