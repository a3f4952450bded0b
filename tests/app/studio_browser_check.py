#!/usr/bin/env python3
"""`welltest studio` in a real headless browser (Debian's chromium driven by
python3-selenium through chromium-driver): a file uploaded through the file
picker, the example gauge and rate files opened from the folder, the parsed preview seen, the radial-flow range picked
by dragging over the log-log plot and by typing it, k and S read from the
page and compared with `welltest data --semilog-range` on the same range
(within 0.1 %), the semilog plot's line and a √t line dragged over its
plot compared with the command's, zoom and pan on the plots each undone by
a double-click, the skin slider moved and the model's curve seen to change
(the time it took is logged, not asserted), and the page reloaded, then the
studio started anew on the folder, each resuming from the session file; an
import option (a cut) set on the page and k and S compared with `welltest
data --cut`, a column the file lacks refused with the program's message.

    studio_browser_check.py WELLTEST EXAMPLES_DATA SCRATCH [--screenshot PNG]

(--screenshot also saves the straight-line plots beside PNG, as PNG-semilog.png …, and the
Data panel with a cut set, as PNG-import.png)
"""
import json
import math
import shutil
import subprocess
import sys
import time
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

PROPERTIES = {"thickness": "10", "viscosity": "1", "volumeFactor": "1.2", "porosity": "0.15",
              "totalCompressibility": "0.001", "wellRadius": "0.1"}
COMMAND_PROPERTIES = ["--thickness", "10", "--viscosity", "1", "--volume-factor", "1.2", "--porosity", "0.15",
                      "--compressibility", "0.001", "--well-radius", "0.1"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def command_line(program, folder, scratch, a, b, extra=()):
    """Period 2's semilog line in results.json of `welltest data` on the range (with the flags `extra`)."""
    out = scratch / ("-".join(["data", a, b, *extra]).replace("/", "_").replace(",", "_"))
    if not (out / "results.json").exists():
        subprocess.run([program, "data", str(folder / "build-up.csv"), "--rates-file", str(folder / "rates.csv"),
                        "--period", "2", "--semilog-range", f"{a},{b}", *COMMAND_PROPERTIES, *extra, "-o", str(out), "-q"],
                       check=True, timeout=60)
    results = json.loads((out / "results.json").read_text())
    return next(l for l in results["periods"][0]["lines"] if l["plot"] == "semilog")


def command_sqrt_line(program, folder, scratch, a, b):
    """Period 2's √t line in results.json of `welltest data --sqrt-range A,B`."""
    out = scratch / "data-sqrt"
    subprocess.run([program, "data", str(folder / "build-up.csv"), "--rates-file", str(folder / "rates.csv"),
                    "--period", "2", "--sqrt-range", f"{a},{b}", *COMMAND_PROPERTIES, "-o", str(out), "-q"],
                   check=True, timeout=60)
    results = json.loads((out / "results.json").read_text())
    return next(l for l in results["periods"][0]["lines"] if l["plot"] == "squareRoot")


def command_results(program, folder, scratch, a, b, extra=()):
    """k and S of period 2's semilog line from `welltest data` on the range."""
    line = command_line(program, folder, scratch, a, b, extra)
    return line["results"]["permeability"]["value"], line["results"]["skin"]["value"]


def time_axis(driver, plot):
    """The time axis's range of a plot, and whether it is zoomed."""
    e = driver.find_element(By.ID, plot)
    return float(e.get_attribute("data-x-min")), float(e.get_attribute("data-x-max")), e.get_attribute("data-zoomed")


def close(a, b):
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b))


def zoom_and_reset(driver, wait, plot, zoom, what):
    """A zoom (or pan) narrows or moves the time axis; a double-click returns it to the data's range."""
    whole = time_axis(driver, plot)
    overlay = driver.find_element(By.CSS_SELECTOR, f"#{plot} .u-over")
    zoom(overlay, overlay.size["width"])
    wait.until(lambda d: time_axis(d, plot)[2] == "1")
    zoomed = time_axis(driver, plot)
    ActionChains(driver).double_click(overlay).perform()
    wait.until(lambda d: time_axis(d, plot)[2] == "0")
    reset = time_axis(driver, plot)
    print(f"     {what}: time axis {whole[0]:.4g} to {whole[1]:.4g}, then {zoomed[0]:.4g} to {zoomed[1]:.4g}, "
          f"reset to {reset[0]:.4g} to {reset[1]:.4g}")
    return whole, zoomed, reset


def page_results(driver):
    k = float(driver.find_element(By.ID, "result-k").get_attribute("data-value"))
    s = float(driver.find_element(By.ID, "result-S").get_attribute("data-value"))
    return k, s


def compare(driver, program, folder, scratch, how, extra=()):
    a = driver.find_element(By.ID, "range-from").get_attribute("value")
    b = driver.find_element(By.ID, "range-to").get_attribute("value")
    k, s = page_results(driver)
    kc, sc = command_results(program, folder, scratch, a, b, extra)
    print(f"     {how}: range {a} to {b} h: page k {k:.6g} mD, S {s:.6g}; welltest data k {kc:.6g} mD, S {sc:.6g}")
    check(abs(k - kc) <= 1e-3 * abs(kc), f"{how}: k within 0.1 % of welltest data's")
    check(abs(s - sc) <= 1e-3 * max(abs(sc), 1.0), f"{how}: S within 0.1 % of welltest data's")


def main():
    program, examples, scratch = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    screenshot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    shutil.rmtree(scratch, ignore_errors=True)
    folder = scratch / "folder"
    folder.mkdir(parents=True)
    for name in ("build-up.csv", "rates.csv"):
        shutil.copy(examples / name, folder / name)

    started = time.monotonic()
    server = subprocess.Popen([program, "studio", str(folder), "--no-browser"], stdout=subprocess.PIPE, text=True)
    driver = None
    try:
        url = server.stdout.readline().strip()
        check(url.startswith("http://127.0.0.1:") and "?token=" in url, f"the studio printed its URL ({url})")
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1500,1100"):
            options.add_argument(a)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        # The page replaces elements as it redraws: one read of a replaced element is tried again.
        wait = WebDriverWait(driver, 20, ignored_exceptions=[StaleElementReferenceException])
        driver.get(url)
        wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "1")

        # A file uploaded through the page's file picker lands in the folder and in its lists.
        upload = scratch / "picked" / "uploaded-rates.csv"
        upload.parent.mkdir()
        shutil.copy(examples / "rates.csv", upload)
        driver.find_element(By.ID, "upload").send_keys(str(upload))
        wait.until(lambda d: "uploaded-rates.csv" in d.execute_script(
            "return [...document.getElementById('rates').options].map((o) => o.value)"))
        check((folder / "uploaded-rates.csv").read_bytes() == upload.read_bytes(), "an upload is saved in the folder as it was")

        # Data: the files of the folder, the properties, opened.
        Select(driver.find_element(By.ID, "gauge")).select_by_value("build-up.csv")
        Select(driver.find_element(By.ID, "rates")).select_by_value("rates.csv")
        for key, value in PROPERTIES.items():
            field = driver.find_element(By.ID, f"prop-{key}")
            field.clear()
            field.send_keys(value)
        driver.find_element(By.ID, "open").click()
        wait.until(lambda d: d.find_elements(By.ID, "result-k"))
        preview = driver.find_element(By.ID, "preview-table").text
        check("Pressure (psia)" in preview and "psia" in preview and "2024-03-12T08:00:00" in preview,
              "the preview shows the pressure column, its unit and time 0")
        check("no data-quality findings" in driver.find_element(By.ID, "findings").text, "the preview shows the findings")
        check(len(driver.find_elements(By.CSS_SELECTOR, "#history-plot canvas")) == 1, "the history is plotted")
        check(Select(driver.find_element(By.ID, "period")).first_selected_option.get_attribute("value") == "2",
              "the build-up (period 2) is chosen")

        # The radial-flow range dragged over the log-log plot (its right half).
        overlay = driver.find_element(By.CSS_SELECTOR, "#loglog-plot .u-over")
        width = overlay.size["width"]
        ActionChains(driver).move_to_element_with_offset(overlay, int(0.15 * width), 0).click_and_hold() \
            .move_by_offset(int(0.25 * width), 0).release().perform()
        wait.until(lambda d: d.find_element(By.ID, "results").get_attribute("data-range") not in ("found", None))
        compare(driver, program, folder, scratch, "dragged")

        # … and typed.
        for field, value in (("range-from", "3"), ("range-to", "20")):
            e = driver.find_element(By.ID, field)
            e.clear()
            e.send_keys(value)
        driver.find_element(By.ID, "apply-range").click()
        wait.until(lambda d: d.find_element(By.ID, "results").get_attribute("data-range") == "3,20")
        compare(driver, program, folder, scratch, "typed")

        # The semilog plot of the period with the line of the command's results: its slope
        # in p against the superposition time, and its end at p* (a build-up's).
        Select(driver.find_element(By.ID, "line-plot")).select_by_value("semilog")
        area = driver.find_element(By.ID, "line-plot-area")
        wait.until(lambda d: area.get_attribute("data-plot") == "semilog" and area.get_attribute("data-line"))
        check(len(driver.find_elements(By.CSS_SELECTOR, "#line-plot-area canvas")) == 1, "the semilog plot is drawn")
        x0, p0, x1, p1 = map(float, area.get_attribute("data-line").split(","))
        line = command_line(program, folder, scratch, "3", "20")
        m, p_star = line["fit"]["slope"], line["results"]["pStar"]["value"]
        drawn = (p1 - p0) / ((x1 - x0) * math.log(10))
        print(f"     semilog line: drawn slope {drawn:.8g} MPa per ln cycle, to p {p1:.8g} MPa; "
              f"welltest data m {m:.8g}, p* {p_star:.8g} MPa")
        check(abs(drawn - m) <= 1e-6 * m and abs(p1 - p_star) <= 1e-9 * p_star,
              "the semilog plot's line is the command's (its slope m and its end at p*)")
        shown = driver.find_element(By.ID, "line-results").text
        check(f"k = {line['results']['permeability']['value']:.4g} mD" in shown, "the semilog plot gives the command's k")
        # A range dragged over the √t plot fits its line there, as `welltest data --sqrt-range` does.
        Select(driver.find_element(By.ID, "line-plot")).select_by_value("squareRoot")
        wait.until(lambda d: area.get_attribute("data-plot") == "squareRoot")
        overlay = driver.find_element(By.CSS_SELECTOR, "#line-plot-area .u-over")
        width = overlay.size["width"]
        ActionChains(driver).move_to_element_with_offset(overlay, int(-0.4 * width), 0).click_and_hold() \
            .move_by_offset(int(0.1 * width), 0).release().perform()
        wait.until(lambda d: area.get_attribute("data-range") and area.get_attribute("data-line"))
        a, b = area.get_attribute("data-range").split(",")
        x0, d0, x1, d1 = map(float, area.get_attribute("data-line").split(","))
        root = command_sqrt_line(program, folder, scratch, a, b)
        print(f"     √t line over {a} to {b} h: drawn slope {(d1 - d0) / (x1 - x0):.8g}, welltest data's {root['fit']['slope']:.8g}")
        check(abs((d1 - d0) / (x1 - x0) - root["fit"]["slope"]) <= 1e-6 * abs(root["fit"]["slope"]),
              "a range dragged over the √t plot gives the command's √t line")

        if screenshot:
            for plot in ("horner", "squareRoot", "quarterRoot", "semilog"):
                Select(driver.find_element(By.ID, "line-plot")).select_by_value(plot)
                wait.until(lambda d: d.find_element(By.ID, "line-plot-area").get_attribute("data-plot") == plot)
                panel = driver.find_element(By.ID, "lines-panel")
                driver.execute_script("arguments[0].scrollIntoView()", panel)
                panel.screenshot(screenshot.replace(".png", f"-{plot}.png"))

        # Zoom and pan, each undone by a double-click: the time axis back at the data's range,
        # and the radial-flow range left as it was.
        def ctrl_drag(overlay, width):
            ActionChains(driver).key_down(Keys.CONTROL).move_to_element_with_offset(overlay, int(-0.2 * width), 0) \
                .click_and_hold().move_by_offset(int(0.3 * width), 0).release().key_up(Keys.CONTROL).perform()

        def shift_drag(overlay, width):
            ActionChains(driver).key_down(Keys.SHIFT).move_to_element_with_offset(overlay, 0, 0) \
                .click_and_hold().move_by_offset(int(0.2 * width), 0).release().key_up(Keys.SHIFT).perform()

        def wheel(overlay, width):
            ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(overlay), 0, -200).perform()

        whole, zoomed, reset = zoom_and_reset(driver, wait, "loglog-plot", ctrl_drag, "log-log, Ctrl-drag")
        check(zoomed[0] > whole[0] and zoomed[1] < whole[1] and zoomed[1] / zoomed[0] < 0.5 * whole[1] / whole[0],
              "a Ctrl-drag zooms the log-log plot in")
        check(close(reset[0], whole[0]) and close(reset[1], whole[1]), "a double-click returns the log-log plot to the data's range")
        check(driver.find_element(By.ID, "results").get_attribute("data-range") == "3,20",
              "a zoom leaves the radial-flow range as it was")
        whole, panned, reset = zoom_and_reset(driver, wait, "loglog-plot", shift_drag, "log-log, Shift-drag")
        check(panned[0] < whole[0] and panned[1] < whole[1] and close(panned[1] / panned[0], whole[1] / whole[0]),
              "a Shift-drag pans the log-log plot (to earlier times, the span kept)")
        check(close(reset[0], whole[0]) and close(reset[1], whole[1]), "… and a double-click returns it")
        whole, zoomed, reset = zoom_and_reset(driver, wait, "history-plot", wheel, "history, wheel")
        check(zoomed[0] >= whole[0] and zoomed[1] <= whole[1] and zoomed[1] - zoomed[0] < whole[1] - whole[0],
              "the wheel zooms the history in")
        check(close(reset[0], whole[0]) and close(reset[1], whole[1]), "a double-click returns the history to the whole record")

        # The model over the data, then the skin slider moved ten steps of 0.1.
        driver.find_element(By.ID, "show-model").click()
        wait.until(lambda d: d.find_element(By.ID, "model-status").get_attribute("data-version") == "1")
        before = driver.find_element(By.ID, "loglog-plot").screenshot_as_png
        slider = driver.find_element(By.ID, "skin")
        skin0 = float(slider.get_attribute("value"))
        target = f"{round(skin0 + 1.0, 1):g}"
        moved = time.monotonic()
        slider.send_keys(*[Keys.ARROW_RIGHT] * 10)
        keys_sent = time.monotonic()
        first = None
        while time.monotonic() - keys_sent < 20:
            status = driver.find_element(By.ID, "model-status")
            if first is None and int(status.get_attribute("data-version")) > 1:
                first = time.monotonic()
            if f"{float(status.get_attribute('data-skin') or 'nan'):g}" == target:
                break
            time.sleep(0.02)
        done = time.monotonic()
        after = driver.find_element(By.ID, "loglog-plot").screenshot_as_png
        check(f"{float(driver.find_element(By.ID, 'model-status').get_attribute('data-skin')):g}" == target,
              f"the model follows the slider to S = {target}")
        check(before != after, "the model's curve on the log-log plot changed")
        print(f"     skin slider: first model update {1000 * ((first or done) - moved):.0f} ms after the first key, "
              f"the last ({target}) {1000 * (done - keys_sent):.0f} ms after the last key; "
              f"{driver.find_element(By.ID, 'model-status').text}")
        if screenshot:
            driver.save_screenshot(screenshot)

        # A reload resumes from the session file in the folder.
        k_before = page_results(driver)[0]
        check((folder / "welltest-studio.json").exists(), "the session is kept in the folder")
        time.sleep(0.5)  # the page saves 0.3 s after the last change
        driver.refresh()
        wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "1")
        wait.until(lambda d: d.find_elements(By.ID, "result-k"))
        check(page_results(driver)[0] == k_before and
              driver.find_element(By.ID, "range-from").get_attribute("value") == "3" and
              f"{float(driver.find_element(By.ID, 'skin').get_attribute('value')):g}" == target,
              "a reload resumes the range, the results and the skin")

        # … and so does a later `welltest studio` on the folder (a new port and token).
        server.terminate()
        server.wait(timeout=10)
        check(server.returncode == 0, f"the studio stopped cleanly on SIGTERM (status {server.returncode})")
        server = subprocess.Popen([program, "studio", str(folder), "--no-browser"], stdout=subprocess.PIPE, text=True)
        second = server.stdout.readline().strip()
        check(second != url, "a new studio has a new URL")
        driver.get(second.split("?")[0] + "?" + url.split("?")[1])
        check("the token is not this session's" in driver.find_element(By.TAG_NAME, "body").text,
              "the old token is refused by the new studio")
        driver.get(second)
        wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "1")
        wait.until(lambda d: d.find_elements(By.ID, "result-k"))
        check(page_results(driver)[0] == k_before, "a later studio on the folder resumes the session")

        # An import option set on the page reads the files again through the command's import:
        # a cut in the build-up shows in the preview, and k and S are those of `welltest data --cut`.
        def set_import(option, value):
            field = driver.find_element(By.ID, f"import-{option}")
            driver.execute_script("arguments[0].value = arguments[1];"
                                  "arguments[0].dispatchEvent(new Event('change'))", field, value)

        set_import("cut", "30,40")
        wait.until(lambda d: "cut" in d.find_element(By.ID, "preview-table").text)
        wait.until(lambda d: d.find_elements(By.ID, "result-k") and page_results(d)[0] != k_before)
        print(f"     preview after the cut: {driver.find_element(By.ID, 'preview-table').text.splitlines()[-1]}")
        compare(driver, program, folder, scratch, "cut 30,40 h", ("--cut", "30,40"))
        time.sleep(0.5)
        session = json.loads((folder / "welltest-studio.json").read_text())
        check(session.get("import") == {"cut": ["30,40"]}, f"the session keeps the import options ({session.get('import')})")
        if screenshot:
            panel = driver.find_element(By.ID, "data-panel")
            driver.execute_script("arguments[0].scrollIntoView()", panel)
            panel.screenshot(screenshot.replace(".png", "-import.png"))
        # A column the file lacks: the program's message, under the form.
        set_import("pressure-column", "Pressure (bar)")
        wait.until(lambda d: d.find_element(By.ID, "import-error").text)
        refusal = driver.find_element(By.ID, "import-error").text
        check("Pressure (bar)" in refusal, f"a refused option shows the program's message ({refusal})")
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait(timeout=10)
    print(f"studio in the browser: {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
