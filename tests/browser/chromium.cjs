// Debian's Chromium (or the one CHROMIUM names), found on PATH and driven by Playwright, which
// downloads no browser of its own. Headless, with nothing of its own going to the network.
const { chromium } = require("playwright-core");
const { execFileSync } = require("node:child_process");

function executable() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
}

async function launch() {
  return chromium.launch({
    executablePath: executable(),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// Runs `test` with a fresh page; every request the page makes is kept in `requests`. Ends the
// process with 1 (and the reason) when it fails or takes longer than `seconds`.
async function run(test, seconds = 60) {
  const timer = setTimeout(() => { console.error(`no end within ${seconds} s`); process.exit(1); }, seconds * 1000);
  let browser;
  try {
    browser = await launch();
    const page = await browser.newPage();
    const requests = [];
    page.on("request", (r) => requests.push(r.url()));
    await test(page, requests);
    await browser.close();
    clearTimeout(timer);
  } catch (error) {
    console.error(error && error.stack ? error.stack : String(error));
    if (browser) await browser.close().catch(() => {});
    process.exit(1);
  }
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

module.exports = { run, check };
