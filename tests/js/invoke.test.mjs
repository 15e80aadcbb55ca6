// The page side of the call protocol: __HOST_INVOKE__, its callbacks and
// queue, the page globals and the page-loaded notice.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import readline from 'node:readline'
import { after, before, test } from 'node:test'
import { startBridge } from './bridge_fixture.mjs'

const UUID4 = /[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/g

let bridge
let page
before(async () => {
  bridge = await startBridge()
  page = await bridge.open('main')
})
after(async () => { await bridge.close() })

test('at document creation the page asks for the notification permission, then reports its load', async () => {
  const [query, first] = bridge.posted.filter((p) => p.window === 'main').map((p) => p.message)
  assert.deepEqual(query.message, { cmd: 'isNotificationPermissionGranted' })
  assert.deepEqual(Object.keys(first), ['url', 'cmd', 'callback', 'error'])
  assert.equal(first.cmd, '__initialized')
  assert.equal(first.url, `${bridge.origin}/`)
  const pending = await page.evaluate((ids) => ids.map((id) => typeof window[`_${id}`]), [first.callback, first.error])
  assert.deepEqual(pending, ['function', 'function'])
})

test('a call resolves and its two callbacks delete themselves', async () => {
  const seen = await page.evaluate(async () => {
    const callbacks = () => Object.getOwnPropertyNames(window).filter((n) => /^_\d+$/.test(n))
    const before = callbacks()
    const args = { name: 'Ann', extra: new Map([['k', 1]]) }
    const call = window.__HOST_INVOKE__('greet', args)
    const during = callbacks().filter((n) => !before.includes(n))
    const descriptor = Object.getOwnPropertyDescriptor(window, during[0])
    const value = await call
    return {
      during: during.length,
      descriptor: { writable: descriptor.writable, configurable: descriptor.configurable, enumerable: descriptor.enumerable },
      value,
      left: callbacks().filter((n) => !before.includes(n)).length,
      argsCmd: args.cmd
    }
  })
  assert.deepEqual(seen, {
    during: 2,
    descriptor: { writable: false, configurable: true, enumerable: false },
    value: "Hello, Ann! You've been greeted from C++!",
    left: 0,
    argsCmd: 'greet'
  })
  const message = bridge.messagesLike('main', (m) => m.cmd === 'greet' && m.name === 'Ann').at(-1)
  assert.deepEqual(Object.keys(message), ['name', 'extra', 'cmd', 'callback', 'error'])
  assert.deepEqual(message.extra, { k: 1 }, 'a Map is posted as a plain object')
})

test('a refused call rejects and deletes both callbacks too', async () => {
  const seen = await page.evaluate(async () => {
    const callbacks = () => Object.getOwnPropertyNames(window).filter((n) => /^_\d+$/.test(n)).length
    const before = callbacks()
    const error = await window.__HOST_INVOKE__('greet', {}).then(() => null, (e) => e)
    return { error, left: callbacks() - before }
  })
  assert.deepEqual(seen, {
    error: 'invalid args `name` for command `greet`: command greet missing required key name',
    left: 0
  })
})

test('an id drawn while its callback is still waiting is drawn again, so each call gets its own answer', async () => {
  const seen = await page.evaluate(async () => {
    const real = window.crypto.getRandomValues
    const draws = [7000001, 7000002, 7000001, 7000003, 7000004]
    window.crypto.getRandomValues = (array) => { array[0] = draws.shift(); return array }
    try {
      // Only the drawn ids: an earlier test's call may still hold a random one.
      const callbacks = () => Object.getOwnPropertyNames(window).filter((n) => /^_700000\d$/.test(n)).sort()
      const calls = [window.__HOST_INVOKE__('greet', { name: 'A' }), window.__HOST_INVOKE__('greet', { name: 'B' })]
      const live = callbacks()
      const pending = new Promise((resolve) => setTimeout(() => resolve('still pending'), 5000))
      return { live, values: await Promise.race([Promise.all(calls), pending]) }
    } finally {
      window.crypto.getRandomValues = real
    }
  })
  assert.deepEqual(seen.live, ['_7000001', '_7000002', '_7000003', '_7000004'])
  assert.deepEqual(seen.values, ["Hello, A! You've been greeted from C++!", "Hello, B! You've been greeted from C++!"])
})

test('a command that is neither text nor object is refused in the page', async () => {
  const count = bridge.posted.length
  const error = await page.evaluate(() => window.__HOST_INVOKE__(5).then(() => null, (e) => `${e.constructor.name}: ${e.message}`))
  assert.equal(error, 'Error: Invalid argument type.')
  const objectForm = await page.evaluate(() => window.__HOST_INVOKE__({ cmd: 'greet', name: 'Obj' }))
  assert.equal(objectForm, "Hello, Obj! You've been greeted from C++!")
  assert.equal(bridge.posted.length, count + 1, 'only the object form was posted')
})

test('calls made before the message channel exists wait and go out in order', async () => {
  // The core fragment alone, in a page whose channel appears later.
  const bare = await bridge.open('main', '/', { scripts: [bridge.rendered.main[0]] })
  const results = await bare.evaluate(async (core) => {
    (0, eval)(core)
    const first = window.__HOST_INVOKE__('greet', { name: 'A' })
    const second = window.__HOST_INVOKE__('greet', { name: 'B' })
    const sent = []
    setTimeout(() => {
      Object.defineProperty(window, '__HOST_IPC__', {
        value: (message) => { sent.push(message.name ?? message.message.cmd); window.__HOST_POST_MESSAGE__(message) }
      })
    }, 120)
    return { values: await Promise.all([first, second]), sent }
  }, bridge.core)
  // The core script's own permission query was queued first.
  assert.deepEqual(results.sent, ['isNotificationPermissionGranted', 'A', 'B'])
  assert.deepEqual(results.values.map((v) => v.slice(0, 9)), ['Hello, A!', 'Hello, B!'])
  await bare.close()
  await bridge.settled('main')
})

test('the bridge globals cannot be replaced or deleted', async () => {
  const forms = await page.evaluate(() => {
    const names = ['__HOST__', '__HOST_POST_MESSAGE__', '__HOST_METADATA__', '__HOST_PATTERN__', '__HOST_IPC__']
    const out = {}
    for (const name of names) {
      const original = window[name]
      const d = Object.getOwnPropertyDescriptor(window, name)
      window[name] = 1
      const deleted = delete window[name]
      let strict = 'no error'
      try { (function () { 'use strict'; window[name] = {} })() } catch (e) { strict = e.constructor.name }
      out[name] = { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable, kept: window[name] === original, deleted, strict }
    }
    out.patternFrozen = Object.isFrozen(window.__HOST_PATTERN__) && window.__HOST_PATTERN__.pattern
    out.ipcFrozen = Object.isFrozen(window.__HOST_IPC__)
    out.invokeIsPlain = Object.getOwnPropertyDescriptor(window, '__HOST_INVOKE__').writable
    out.fileSrc = window.__HOST__.convertFileSrc('/tmp/a b.png')
    return out
  })
  for (const name of ['__HOST__', '__HOST_POST_MESSAGE__', '__HOST_METADATA__', '__HOST_PATTERN__', '__HOST_IPC__']) {
    assert.deepEqual(forms[name], { writable: false, enumerable: false, configurable: false, kept: true, deleted: false, strict: 'TypeError' }, name)
  }
  assert.equal(forms.patternFrozen, 'brownfield')
  assert.equal(forms.ipcFrozen, true)
  assert.equal(forms.invokeIsPlain, true)
  assert.equal(forms.fileSrc, 'asset://localhost/%2Ftmp%2Fa%20b.png')
})

test('the metadata names this window', async () => {
  const metadata = await page.evaluate(() => JSON.stringify(window.__HOST_METADATA__))
  assert.equal(metadata, '{"__windows":[{"label":"main"}],"__currentWindow":{"label":"main"}}')
})

function namesOf (initScript) {
  return [...new Set(initScript.match(UUID4))]
}

test('the page names stay through a reload and change with the next run', async () => {
  const names = namesOf(bridge.rendered.main[2])
  assert.equal(names.length, 2)
  const hasDispatcher = () => page.evaluate((n) => n.filter((name) => typeof window[name] === 'function'), names)
  const before = await hasDispatcher()
  assert.equal(before.length, 1)
  await page.reload()
  assert.deepEqual(await hasDispatcher(), before)

  const next = spawn(process.env.QOVRA_JS_HARNESS, ['--app-url', `${bridge.origin}/`], { stdio: ['pipe', 'pipe', 'inherit'] })
  const lines = readline.createInterface({ input: next.stdout })
  let rendered
  for await (const text of lines) {
    const line = JSON.parse(text)
    if (line.type === 'scripts') { rendered = line.scripts; break }
  }
  next.stdin.end()
  const nextNames = namesOf(rendered[2])
  assert.equal(nextNames.length, 2)
  assert.ok(nextNames.every((n) => !names.includes(n)))
})
