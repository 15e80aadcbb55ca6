// Starts the native harness (the real bridge), a loopback server whose origin
// is the configured application address, and headless Chromium whose pages
// get the channel script and the three page scripts exactly as rendered.
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import http from 'node:http'
import os from 'node:os'
import path from 'node:path'
import readline from 'node:readline'
import { chromium } from 'playwright-core'

const HARNESS = process.env.QOVRA_JS_HARNESS
const CHROMIUM = process.env.QOVRA_CHROMIUM || '/usr/bin/chromium'

// What the platform layer's channel script does, over a binding into Node
// instead of a WebKit message handler.
const CHANNEL_SCRIPT = `Object.defineProperty(window, 'ipc', {
  value: Object.freeze({ postMessage: (s) => window.__qovraChannel(s) })
});`

const DEFAULT_PAGE = '<!doctype html><html><head><title>t</title></head><body><p>page</p></body></html>'

// Resolves once `predicate` holds, checked after every `notify()`.
class Waiters {
  constructor () { this.waiting = [] }
  until (predicate, what, timeout = 20000) {
    const found = predicate()
    if (found) return Promise.resolve(found)
    return new Promise((resolve, reject) => {
      const entry = { predicate, resolve }
      entry.timer = setTimeout(() => {
        this.waiting = this.waiting.filter((w) => w !== entry)
        reject(new Error(`timed out waiting for ${what}`))
      }, timeout)
      this.waiting.push(entry)
    })
  }
  notify () {
    for (const entry of [...this.waiting]) {
      const found = entry.predicate()
      if (found) {
        clearTimeout(entry.timer)
        this.waiting = this.waiting.filter((w) => w !== entry)
        entry.resolve(found)
      }
    }
  }
}

function serve (pages) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1')
    const body = pages[url.pathname] ?? (url.pathname === '/' ? DEFAULT_PAGE : null)
    if (body === null) {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(body)
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

export async function startBridge ({ windows = ['main'], pages = {}, switches = [] } = {}) {
  if (!HARNESS) throw new Error('QOVRA_JS_HARNESS names the harness program')
  const server = await serve(pages)
  const origin = `http://127.0.0.1:${server.address().port}`

  const options = ['--app-url', `${origin}/`, '--windows', windows.join(','), ...switches.flatMap((s) => ['--switch', s])]
  const harness = spawn(HARNESS, options, {
    stdio: ['pipe', 'pipe', 'inherit']
  })
  const waiters = new Waiters()
  const output = []          // every line the harness printed
  const posted = []          // {window, message} for every text a page posted
  const scriptErrors = []    // errors thrown by scripts the harness had evaluated
  const rendered = {}
  let core = null
  const pagesByWindow = new Map()
  const chains = new Map()   // per window: evaluation in hand-over order

  readline.createInterface({ input: harness.stdout }).on('line', (text) => {
    const line = JSON.parse(text)
    output.push(line)
    if (line.type === 'scripts') rendered[line.window] = line.scripts
    if (line.type === 'core') core = line.script
    if (line.type === 'script') {
      const page = pagesByWindow.get(line.window)
      if (page) {
        const previous = chains.get(line.window) || Promise.resolve()
        chains.set(line.window, previous.then(() => page.evaluate((s) => { (0, eval)(s) }, line.script)
          .catch((e) => scriptErrors.push({ window: line.window, error: String(e.message) }))))
      }
    }
    waiters.notify()
  })
  await waiters.until(() => output.find((l) => l.type === 'ready'), 'the harness')

  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qovra-chromium-'))
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--disable-sync',
      '--disable-background-networking', '--disable-component-update', '--no-first-run']
  })

  const send = (line) => harness.stdin.write(JSON.stringify(line) + '\n')

  const bridge = {
    origin,
    rendered,
    get core () { return core },
    output,
    posted,
    scriptErrors,
    context,
    send,
    until: (predicate, what, timeout) => waiters.until(predicate, what, timeout),

    // A page for window `label`, prepared like a document of the real
    // window: channel script first, then the three page scripts.
    async open (label, pathname = '/', { scripts = rendered[label] } = {}) {
      const page = await context.newPage()
      page.consoleMessages = []
      page.on('console', (m) => { page.consoleMessages.push({ type: m.type(), text: m.text() }); waiters.notify() })
      page.pageErrors = []
      page.on('pageerror', (e) => { page.pageErrors.push(e.message); waiters.notify() })
      await page.exposeBinding('__qovraChannel', (source, text) => {
        posted.push({ window: label, message: JSON.parse(text), text })
        send({ type: 'message', window: label, url: source.frame.url(), text })
        waiters.notify()
      })
      await page.addInitScript({ content: CHANNEL_SCRIPT })
      for (const script of scripts) await page.addInitScript({ content: script })
      pagesByWindow.set(label, page)
      if (pathname !== null) await page.goto(origin + pathname)
      return page
    },

    // Messages posted by the page of `label` whose fields match `fields`.
    messagesLike (label, predicate) {
      return posted.filter((p) => p.window === label && predicate(p.message)).map((p) => p.message)
    },

    event (label, event, fields = {}) {
      send({ type: 'event', window: label, event, ...fields })
    },

    // Waits until every script handed to `label` so far has been evaluated.
    async settled (label) {
      await (chains.get(label) || Promise.resolve())
    },

    async close () {
      await context.close()
      harness.stdin.end()
      await new Promise((resolve) => harness.once('exit', resolve))
      server.close()
      fs.rmSync(userDataDir, { recursive: true, force: true })
    }
  }
  return bridge
}
