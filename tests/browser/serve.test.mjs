// Walks the served pages in Chromium as a user would, on a desktop and a phone width: plant, a
// program, its form, a retested unit. Every page must load from the server alone, raise no
// console or page error, draw its charts and fit the phone's width; a full-page screenshot of
// each is kept for a person to look at.
//
// node serve.test.mjs --tool ATSREPORT --make-demo-root MAKE_DEMO_ROOT --work DIR --shots DIR
// Exit status 77 (skipped) when puppeteer-core or Chromium is missing, unless CI=true.
// ATSREPORT_CHROMIUM names another Chromium than /usr/bin/chromium.

import { spawn, spawnSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, readdirSync, rmSync, utimesSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

const SKIPPED = 77;
const CHROMIUM = process.env.ATSREPORT_CHROMIUM || '/usr/bin/chromium';
// A period inside the demo station's March 2024 logs, Monday to Sunday twice, so that grouping
// by week gives whole weeks.
const SINCE = '2024-03-04';
const UNTIL = '2024-03-17';
const WIDTHS = [
  { name: 'desktop', width: 1280, height: 900, deviceScaleFactor: 1, isMobile: false },
  { name: 'phone', width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

const { values: opt } = parseArgs({
  options: {
    tool: { type: 'string' },
    'make-demo-root': { type: 'string' },
    work: { type: 'string' },
    shots: { type: 'string' },
  },
});
for (const name of ['tool', 'make-demo-root', 'work', 'shots'])
  if (!opt[name]) {
    console.error(`usage: node serve.test.mjs --tool ATSREPORT --make-demo-root MAKE_DEMO_ROOT ` +
                  `--work DIR --shots DIR (--${name} is missing)`);
    process.exit(2);
  }

function unavailable(why) {
  if (process.env.CI === 'true') {
    console.error(`FAIL: ${why}; under CI=true the browser test must run`);
    process.exit(1);
  }
  console.log(`SKIP: ${why}`);
  process.exit(SKIPPED);
}

let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch (e) {
  unavailable(`puppeteer-core cannot be loaded (${e.code || e.message}); ` +
              'scripts/install-deps.sh installs it');
}
try {
  accessSync(CHROMIUM, constants.X_OK);
} catch {
  unavailable(`no Chromium at ${CHROMIUM}`);
}

class Failure extends Error {}
function check(ok, what) {
  if (!ok)
    throw new Failure(what);
}

// The server on a fresh copy of the demo station; resolves once it has said where it listens.
async function startServer(root) {
  const child = spawn(opt.tool, ['serve', root, '--listen', '127.0.0.1:0', '--result',
                                 'Result=PASS'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  let stderrTail = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => {
    stderrTail += text;
    const lines = stderrTail.split('\n');
    stderrTail = lines.pop();
    log.push(...lines);
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) =>
    resolve({ code, signal })));
  const origin = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Failure('the server did not start in 30 s')), 30000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text) => {
      out += text;
      const m = /^serving 1 station at (http:\/\/127\.0\.0\.1:\d+)\/$/m.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Failure(`the server ended before serving (status ${code}, signal ${signal}): ` +
                         `${out}${log.join('\n')}${stderrTail}`));
    });
  });
  return { child, origin, log, exited };
}

// Every file just written counts as still being written, and the pages would list them all; on a
// working station only the day's log database is that new, so the copy's files are aged to match.
function ageStation(dir, fresh) {
  const then = new Date('2024-03-30T18:00:00');
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory())
      ageStation(file, fresh);
    if (entry.name !== fresh)
      utimesSync(file, then, then);
  }
}

// What a page did that it must not: a request to another origin, a console error (a CSP
// violation is one), an uncaught exception, a failed or refused request.
async function watch(page, origin) {
  const seen = { foreign: [], errors: [] };
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    const url = req.url();
    if (url.startsWith(origin + '/') || url.startsWith('data:')) {
      req.continue();
    } else {
      seen.foreign.push(url);
      req.abort('blockedbyclient');
    }
  });
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'assert')
      seen.errors.push(`console ${msg.type()}: ${msg.text()} (${msg.location()?.url ?? ''})`);
  });
  page.on('pageerror', (err) => seen.errors.push(`page error: ${err.message ?? err}`));
  page.on('requestfailed', (req) => {
    if (!seen.foreign.includes(req.url()))
      seen.errors.push(`request failed: ${req.url()}: ${req.failure()?.errorText}`);
  });
  page.on('response', (res) => {
    if (res.status() >= 400)
      seen.errors.push(`${res.status()} for ${res.url()}`);
  });
  // Injected by the browser's debugger, so the pages' own policy (no script at all) does not stop
  // it; a violation is also a console error, this records the policy's own report of it.
  await page.evaluateOnNewDocument(() => {
    window.__cspViolations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__cspViolations.push(`${e.violatedDirective} blocked ${e.blockedURI || 'inline'}`));
  });
  return seen;
}

function clean(seen, where) {
  check(seen.foreign.length === 0, `${where}: requests left the server's origin: ` +
                                   seen.foreign.join(', '));
  check(seen.errors.length === 0, `${where}:\n  ${seen.errors.join('\n  ')}`);
}

function checkAnswer(res, where) {
  check(res !== null, `${where}: no navigation`);
  check(res.status() === 200, `${where}: status ${res.status()} for ${res.url()}`);
  check(/^text\/html\b/.test(res.headers()['content-type'] ?? ''),
        `${where}: content type ${res.headers()['content-type']}`);
  check(/default-src 'none'/.test(res.headers()['content-security-policy'] ?? ''),
        `${where}: no Content-Security-Policy that forbids scripts and outside resources`);
}

// Navigates by doing something on the page (a click, a submit).
async function navigate(page, act, where) {
  const [res] = await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), act()]);
  checkAnswer(res, where);
}

async function inspect(page, seen, where, view, { charts }) {
  await page.evaluate(() => document.fonts.ready);
  // Taken first, so that a page that fails is there to look at.
  const file = path.join(opt.shots, `${view.name}-${view.width}-${where}.png`);
  await page.screenshot({ path: file, fullPage: true });
  console.log(`screenshot: ${file}`);
  const facts = await page.evaluate(() => {
    const drawn = [...document.querySelectorAll('svg')].filter((svg) => {
      const box = svg.getBoundingClientRect();
      return box.width > 0 && box.height > 0 &&
             svg.querySelector('rect, line, path, polyline, polygon, circle') !== null;
    });
    // A chart is scaled to its box; on a phone its labels must stay big enough to read.
    const tiny = [...document.querySelectorAll('svg text')]
      .filter((t) => t.getBoundingClientRect().width > 0)
      .map((t) => ({ text: t.textContent,
                     px: parseFloat(getComputedStyle(t).fontSize) * t.getScreenCTM().a }))
      .filter((t) => t.px < 8)
      .slice(0, 5)
      .map((t) => `"${t.text}" ${t.px.toFixed(1)} px`);
    // innerWidth is no measure on a phone: the browser widens its layout viewport to what
    // sticks out. The root's client width stays what the viewport meta tag asked for.
    const width = document.documentElement.clientWidth;
    // What sticks out of the viewport without being inside a wrapper meant to scroll sideways.
    const sticking = [...document.body.querySelectorAll('*')]
      .filter((el) => el.getBoundingClientRect().right > width + 1 &&
                      !el.parentElement.closest('.scroll'))
      .slice(0, 8)
      .map((el) => `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string'
        ? '.' + el.className.trim().replace(/\s+/g, '.') : ''} (right edge ` +
        `${Math.round(el.getBoundingClientRect().right)})`);
    return {
      charts: drawn.length,
      scrollWidth: document.documentElement.scrollWidth,
      width,
      sticking,
      tiny,
      cspWatched: Array.isArray(window.__cspViolations),
      csp: window.__cspViolations ?? [],
    };
  });
  check(facts.cspWatched, `${where}: the policy violation listener did not run`);
  check(facts.csp.length === 0, `${where}: policy violations: ${facts.csp.join('; ')}`);
  if (charts)
    check(facts.charts >= 1, `${where}: no chart drawn`);
  check(facts.tiny.length === 0,
        `${where}: chart labels too small to read: ${facts.tiny.join(', ')}`);
  check(facts.width === view.width,
        `${where}: laid out ${facts.width} px wide on a ${view.width} px screen`);
  check(facts.scrollWidth <= facts.width + 1,
        `${where}: the document is ${facts.scrollWidth} px wide on a ${facts.width} px screen; ` +
        `sticking out: ${facts.sticking.join(', ') || 'nothing found'}`);
  clean(seen, where);
}

const text = (page, selector) => page.$eval(selector, (el) => el.textContent.trim());

async function walk(browser, origin, view) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const { name, ...viewport } = view;
    await page.setViewport(viewport);
    const seen = await watch(page, origin);
    const at = (where) => `${name} ${view.width}px, ${where}`;

    // The plant.
    checkAnswer(await page.goto(origin + '/', { waitUntil: 'load' }), at('/'));
    check((await text(page, 'h1')) === 'Plant yield', at('/ has no "Plant yield" heading'));
    await inspect(page, seen, 'plant', view, { charts: true });

    // The program, reached through its row's link.
    const link = 'table.plant a[href="/station/demo/program/PSU-200"]';
    check((await page.$(link)) !== null, at('the plant table has no link to PSU-200'));
    await navigate(page, () => page.click(link), at('PSU-200 link'));
    check(new URL(page.url()).pathname === '/station/demo/program/PSU-200',
          at(`the PSU-200 link led to ${page.url()}`));
    check((await text(page, 'h1')).startsWith('PSU-200'), at('the program page is not PSU-200'));
    await inspect(page, seen, 'program', view, { charts: true });

    // Another period, by week, through the form.
    await page.locator('form.query input[name="since"]').fill(SINCE);
    await page.locator('form.query input[name="until"]').fill(UNTIL);
    await page.select('form.query select[name="group"]', 'week');
    await navigate(page, () => page.click('form.query button[type="submit"]'),
                   at('the form\'s submit'));
    const query = new URL(page.url()).searchParams;
    check(query.get('since') === SINCE && query.get('until') === UNTIL &&
          query.get('group') === 'week', at(`the form led to ${page.url()}`));
    const shown = await page.evaluate(() => ({
      since: document.querySelector('input[name="since"]').value,
      until: document.querySelector('input[name="until"]').value,
      group: document.querySelector('select[name="group"]').value,
      headings: [...document.querySelectorAll('h2')].map((h) => h.textContent.trim()),
      groupHead: document.querySelector('table.groups th')?.textContent.trim(),
      weeks: [...document.querySelectorAll('table.groups tbody tr')]
        .map((tr) => tr.cells[0].textContent.trim()),
      firstTests: [...document.querySelectorAll('table.retested')].slice(0, 1)
        .flatMap((t) => [...t.tBodies[0].rows].map((tr) => tr.cells[2].textContent.trim())),
    }));
    check(shown.since === SINCE && shown.until === UNTIL && shown.group === 'week',
          at(`the form does not show the period asked for: ${JSON.stringify(shown)}`));
    check(shown.headings.includes('Yield by week') && shown.groupHead === 'week',
          at(`the page is not grouped by week: ${JSON.stringify(shown.headings)}`));
    check(shown.weeks.length === 2, at(`two weeks asked for, rows: ${shown.weeks.join(', ')}`));
    check(shown.firstTests.length > 0, at('no retested unit in the period'));
    check(shown.firstTests.every((d) => d >= SINCE && d <= UNTIL),
          at(`retested units first tested outside the period: ${shown.firstTests.join(', ')}`));
    await inspect(page, seen, 'program-week', view, { charts: true });

    // A retested unit, through its serial number.
    const unit = await page.evaluate(() => {
      const row = document.querySelector('table.retested tbody tr');
      return { serial: row.cells[0].textContent.trim(), tests: Number(row.cells[1].textContent) };
    });
    check(unit.tests >= 2, at(`a retested unit with ${unit.tests} tests`));
    await navigate(page, () => page.click('table.retested tbody tr a'), at('the serial link'));
    const url = new URL(page.url());
    check(url.pathname === '/unit' && url.searchParams.get('sn') === unit.serial,
          at(`the serial number ${unit.serial} led to ${page.url()}`));
    check((await text(page, 'h1')) === `Unit ${unit.serial}`, at('the unit page\'s heading'));
    const tests = await page.evaluate(() => [...document.querySelectorAll('section.test')]
      .map((s) => ({
        heading: s.querySelector('h3').textContent.trim(),
        program: s.querySelector('h3 a')?.textContent.trim(),
        fields: Object.fromEntries([...s.querySelectorAll('tr')]
          .map((tr) => [tr.cells[0].textContent.trim(), tr.cells[1].textContent.trim()])),
      })));
    check(tests.length >= unit.tests,
          at(`${unit.serial}: ${unit.tests} tests in the period, ${tests.length} on its page`));
    check((await page.$$eval('h2', (hs) => hs.map((h) => h.textContent.trim())))
            .includes(`${tests.length} tests`), at('the unit page does not count its tests'));
    check(tests.every((t) => Object.values(t.fields).includes(unit.serial)),
          at(`a test on ${unit.serial}'s page is not of that serial number: ` +
             JSON.stringify(tests)));
    check(tests.filter((t) => t.program === 'PSU-200').length >= unit.tests,
          at(`${unit.serial}'s PSU-200 tests are not all listed`));
    await inspect(page, seen, 'unit', view, { charts: false });
  } finally {
    await context.close();
  }
}

let server;
let browser;
let failed = false;
const watchdog = setTimeout(() => {
  console.error('FAIL: the browser test took longer than 150 s');
  server?.child.kill('SIGKILL');
  process.exit(1);
}, 150000);
try {
  rmSync(opt.work, { recursive: true, force: true });
  mkdirSync(opt.work, { recursive: true });
  mkdirSync(opt.shots, { recursive: true });
  // The station is named by its folder: "demo".
  const root = path.join(opt.work, 'demo');
  const made = spawnSync(opt['make-demo-root'], [root], { encoding: 'utf8' });
  check(made.status === 0, `make_demo_root: ${made.stderr}`);
  ageStation(root, 'PSU-200@20240330.mdb');
  server = await startServer(root);
  console.log(`server: ${server.origin}`);

  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-domain-reliability',
      '--disable-client-side-phishing-detection',
      '--disable-default-apps',
      '--disable-extensions',
      '--disable-sync',
      '--disable-breakpad',
      '--disable-dev-shm-usage',
      '--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication',
      '--no-first-run',
      '--no-default-browser-check',
      '--no-pings',
      '--metrics-recording-only',
      '--password-store=basic',
      '--use-mock-keychain',
      '--font-render-hinting=none',
    ],
  });
  for (const view of WIDTHS)
    await walk(browser, server.origin, view);
} catch (e) {
  failed = true;
  console.error(e instanceof Failure ? `FAIL: ${e.message}` : e);
} finally {
  await browser?.close();
  if (server) {
    server.child.kill('SIGTERM');
    const { code, signal } = await server.exited;
    if (code !== 0) {
      failed = true;
      console.error(`FAIL: the server ended with status ${code}, signal ${signal} on SIGTERM`);
    }
    // The server's own log of what the browser asked for: nothing it could not answer.
    const refused = server.log.filter((line) => / [45]\d\d [\d.]+ ms$/.test(line));
    if (refused.length) {
      failed = true;
      console.error(`FAIL: the server refused requests:\n  ${refused.join('\n  ')}`);
    }
    if (failed)
      console.error(`server log:\n  ${server.log.join('\n  ')}`);
  }
  clearTimeout(watchdog);
}
process.exit(failed ? 1 : 0);
