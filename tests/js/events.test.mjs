// The event channel as pages experience it: listen, unlisten and emit
// through the real Event module, delivery scripts evaluated in Chromium,
// the page dispatcher, and the built-in window events.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startBridge } from './bridge_fixture.mjs'

const EVENT_RULE = 'Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.'
const LABEL_RULE = 'Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.'

// Page helpers: `got` collects what handlers see.
const HELPERS = () => {
  window.got = []
  window.hostEvent = (cmd, fields) =>
    window.__HOST_INVOKE__('host', { __hostModule: 'Event', message: { cmd, ...fields } })
  window.recorder = (tag, after) => (record) => {
    window.got.push({ tag, event: record.event, windowLabel: record.windowLabel, payload: record.payload, id: record.id })
    if (after) after(record)
  }
  window.listenTo = (event, windowLabel, handler, once) =>
    window.hostEvent('listen', { event, windowLabel, handler: window.__HOST__.transformCallback(handler, once) })
}

let bridge
let main
let other
let third
before(async () => {
  bridge = await startBridge({ windows: ['main', 'other', 'third'] })
  main = await bridge.open('main')
  other = await bridge.open('other')
  third = await bridge.open('third')
})
after(async () => { await bridge.close() })

async function fresh (...pages) {
  for (const page of pages) {
    await page.reload()
    await page.evaluate(HELPERS)
  }
}

function scriptsFor (label) {
  return bridge.output.filter((l) => l.type === 'script' && l.window === label).length
}

test('listeners run last-registered first and share one record', async () => {
  await fresh(main)
  const seen = await main.evaluate(async () => {
    const a = await window.listenTo('ping', null, window.recorder('A', (r) => { window.markSeenByA = r.mark }))
    const b = await window.listenTo('ping', null, window.recorder('B', (r) => { r.mark = 'set by B' }))
    await window.hostEvent('emit', { event: 'ping', payload: { n: 1 } })
    return { a, b, got: window.got, mark: window.markSeenByA }
  })
  assert.equal(typeof seen.a, 'number')
  assert.deepEqual(seen.got, [
    { tag: 'B', event: 'ping', windowLabel: 'main', payload: { n: 1 }, id: seen.b },
    { tag: 'A', event: 'ping', windowLabel: 'main', payload: { n: 1 }, id: seen.a }
  ])
  assert.equal(seen.mark, 'set by B')
})

test('a listener with a label hears only events emitted for that window', async () => {
  await fresh(main, other)
  await main.evaluate(async () => {
    await window.listenTo('ping', 'main', window.recorder('M'))
    await window.listenTo('ping', 'other', window.recorder('O'))
    await window.listenTo('ping', null, window.recorder('N'))
    await window.hostEvent('emit', { event: 'ping', payload: 'from main' })
  })
  await other.evaluate(() => window.hostEvent('emit', { event: 'ping', payload: 'from other' }))
  await bridge.settled('main')
  const got = await main.evaluate(() => window.got.map((g) => `${g.tag}:${g.payload}`))
  assert.deepEqual(got, ['N:from main', 'M:from main', 'N:from other', 'O:from other'])
})

test('emit with a window label reaches only that window; an unknown label reaches none', async () => {
  await fresh(main, other)
  await other.evaluate(() => window.listenTo('only', null, window.recorder('other')))
  await main.evaluate(() => window.listenTo('only', null, window.recorder('main')))
  const answers = await main.evaluate(async () => [
    await window.hostEvent('emit', { event: 'only', windowLabel: 'other', payload: 1 }),
    await window.hostEvent('emit', { event: 'only', windowLabel: 'nobody', payload: 2 })
  ])
  assert.deepEqual(answers, [null, null])
  await bridge.settled('other')
  assert.deepEqual(await other.evaluate(() => window.got.map((g) => [g.windowLabel, g.payload])), [['main', 1]])
  assert.deepEqual(await main.evaluate(() => window.got), [])
})

test('a throwing handler, or one that names no page function, stops the walk', async () => {
  await fresh(main)
  const got = await main.evaluate(async () => {
    await window.listenTo('boom', null, window.recorder('first'))
    await window.listenTo('boom', null, window.recorder('throws', () => { throw new Error('handler failed') }))
    await window.listenTo('boom', null, window.recorder('last'))
    await window.hostEvent('emit', { event: 'boom' })
    await window.listenTo('gap', null, window.recorder('before gap'))
    const id = await window.hostEvent('listen', { event: 'gap', windowLabel: null, handler: 1 })
    await window.listenTo('gap', null, window.recorder('after gap'))
    await window.hostEvent('emit', { event: 'gap' })
    return { tags: window.got.map((g) => g.tag), id }
  })
  assert.deepEqual(got.tags, ['last', 'throws', 'after gap'])
  assert.equal(typeof got.id, 'number', 'a handler that names nothing is still registered')
  await bridge.settled('main')
  const errors = bridge.scriptErrors.filter((e) => e.window === 'main').map((e) => e.error)
  assert.ok(errors.some((e) => e.includes('handler failed')))
  assert.ok(errors.some((e) => e.includes('is not a function')))
})

test('a once-callback handler keeps being called through the record', async () => {
  await fresh(main)
  const tags = await main.evaluate(async () => {
    await window.listenTo('twice', null, window.recorder('once-callback'), true)
    await window.hostEvent('emit', { event: 'twice' })
    await window.hostEvent('emit', { event: 'twice' })
    return window.got.map((g) => g.tag)
  })
  assert.deepEqual(tags, ['once-callback', 'once-callback'])
})

test('unlisten removes the page record and the host entry', async () => {
  await fresh(main)
  const tags = await main.evaluate(async () => {
    const keep = await window.listenTo('u', null, window.recorder('keep'))
    const drop = await window.listenTo('u', null, window.recorder('drop'))
    await window.hostEvent('unlisten', { event: 'u', eventId: drop })
    await window.hostEvent('emit', { event: 'u' })
    return { tags: window.got.map((g) => g.tag), keep }
  })
  assert.deepEqual(tags.tags, ['keep'])

  // Under another event name only the host entry goes: the page record
  // stays, but the host no longer delivers the built-in event.
  const resize = await main.evaluate(async () => {
    const id = await window.listenTo('host://resize', null, window.recorder('resize'))
    await window.listenTo('host://focus', null, window.recorder('focus'))
    return window.hostEvent('unlisten', { event: 'u', eventId: id })
  })
  assert.equal(resize, null)
  bridge.event('main', 'resize', { width: 10, height: 20 })
  bridge.event('main', 'focus')
  await main.waitForFunction(() => window.got.some((g) => g.tag === 'focus'))
  assert.deepEqual(await main.evaluate(() => window.got.map((g) => g.tag)), ['keep', 'focus'])
})

test('built-in events reach only pages that listen, with their payloads', async () => {
  await fresh(main, other)
  const before = scriptsFor('main')
  bridge.event('main', 'resize', { width: 800, height: 600 })
  bridge.event('main', 'blur')
  // `other` hears main's events only through a listener without a label or
  // with main's label.
  await other.evaluate(async () => {
    await window.listenTo('host://move', 'other', window.recorder('own move'))
    await window.listenTo('host://move', null, window.recorder('any move'))
  })
  await main.evaluate(async () => {
    await window.listenTo('host://resize', 'main', window.recorder('resize'))
    await window.listenTo('host://scale-change', null, window.recorder('scale'))
    await window.listenTo('host://theme-changed', null, window.recorder('theme'))
    await window.listenTo('host://file-drop', null, window.recorder('drop'))
  })
  assert.equal(scriptsFor('main'), before + 4 * 2, 'only registrations and answers: nothing was delivered before')
  bridge.event('main', 'resize', { width: 800, height: 600 })
  bridge.event('main', 'move', { x: -3, y: 7 })
  bridge.event('main', 'scale-change', { scaleFactor: 1.25, width: 1600, height: 1000 })
  bridge.event('main', 'theme', { theme: 'dark' })
  bridge.event('main', 'file-drop', { paths: ["/tmp/it's here.txt", '/tmp/folder'] })
  await main.waitForFunction(() => window.got.length === 4)
  assert.deepEqual(await main.evaluate(() => window.got.map((g) => [g.event, g.windowLabel, g.payload])), [
    ['host://resize', 'main', { width: 800, height: 600 }],
    ['host://scale-change', 'main', { scaleFactor: 1.25, size: { width: 1600, height: 1000 } }],
    ['host://theme-changed', 'main', 'dark'],
    ['host://file-drop', 'main', ["/tmp/it's here.txt", '/tmp/folder']]
  ])
  await bridge.settled('other')
  assert.deepEqual(await other.evaluate(() => window.got.map((g) => [g.tag, g.payload])), [['any move', { x: -3, y: 7 }]])
})

test('only a close-request listener under the window\'s own label keeps it open', async () => {
  await fresh(main)
  const keepOpen = async () => {
    const count = bridge.output.filter((l) => l.type === 'keepOpen').length
    bridge.event('main', 'close-requested')
    return (await bridge.until(() => bridge.output.filter((l) => l.type === 'keepOpen')[count], 'the close answer')).value
  }
  assert.equal(await keepOpen(), false)
  await main.evaluate(() => window.listenTo('host://close-requested', null, window.recorder('unlabelled')))
  assert.equal(await keepOpen(), false)
  await main.evaluate(() => window.listenTo('host://close-requested', 'main', window.recorder('own')))
  assert.equal(await keepOpen(), true)
  await main.waitForFunction(() => window.got.length === 3)
  assert.deepEqual(await main.evaluate(() => window.got.map((g) => [g.tag, g.payload])),
    [['unlabelled', null], ['own', null], ['unlabelled', null]])
})

test('names and labels that break the rule are refused with their texts', async () => {
  await fresh(main)
  const before = scriptsFor('main')
  const errors = await main.evaluate(async () => {
    const refusal = (cmd, fields) => window.hostEvent(cmd, fields).then(() => 'accepted', (e) => e)
    return [
      await refusal('listen', { event: 'a b', handler: 1 }),
      await refusal('listen', { event: "x']); window.pwned = 1; (['", handler: 1 }),
      await refusal('listen', { event: 'ok', windowLabel: "x'); window.pwned = 1; ('", handler: 1 }),
      await refusal('unlisten', { event: 'a.b', eventId: 1 }),
      await refusal('emit', { event: '</script>' }),
      await refusal('emit', { event: 'ok', windowLabel: 'ma in' }),
      await refusal('listen', { event: '', handler: 1 }),
      await refusal('listen', { event: 'a/b:c-d_e', handler: 1 }),
      await refusal('listen', { event: 'événement-日本', handler: 1 }),
      typeof window.pwned
    ]
  })
  assert.deepEqual(errors, [EVENT_RULE, EVENT_RULE, LABEL_RULE, EVENT_RULE, EVENT_RULE, LABEL_RULE,
    'accepted', 'accepted', 'accepted', 'undefined'])
  assert.equal(scriptsFor('main'), before + 3 * 2 + 6, 'a registration and an answer for each accepted call, an answer for each refusal')
})

test('payload text cannot break out of the delivery script', async () => {
  await fresh(main)
  const payload = {
    "it's": "'); window.pwned = 1; ('",
    back: 'C:\\path\\\' \\u0041 \\',
    script: '</script><script>window.pwned = 2</script><!--',
    separators: 'a\u2028b\u2029c',
    template: '${window.pwned = 3}`',
    pair: '😀 \ud83d\ude00',
    nul: 'a\u0000b'
  }
  const got = await main.evaluate(async (p) => {
    await window.listenTo('inject', null, window.recorder('r'))
    await window.hostEvent('emit', { event: 'inject', payload: p })
    return { payload: window.got[0].payload, pwned: typeof window.pwned }
  }, payload)
  assert.deepEqual(got, { payload, pwned: 'undefined' })
})

test('a lone surrogate in a payload stops the message at the parser: console error, no answer', async () => {
  await fresh(main)
  const page = main
  const before = page.consoleMessages.length
  await page.evaluate(async () => {
    await window.listenTo('lone', null, window.recorder('r'))
    window.loneState = 'pending'
    window.hostEvent('emit', { event: 'lone', payload: 'a\ud800b' }).then(() => { window.loneState = 'resolved' }, () => { window.loneState = 'rejected' })
  })
  const error = await bridge.until(() => page.consoleMessages.slice(before).find((m) => m.type === 'error'), 'the console error')
  assert.match(error.text, /^JSON error: .*surrogate/)
  // A later call is answered, and the lone one still is not.
  await page.evaluate(() => window.hostEvent('emit', { event: 'other-event' }))
  assert.deepEqual(await page.evaluate(() => [window.loneState, window.got.length]), ['pending', 0])
})

test('a destroyed window leaves the other pages\' metadata', async () => {
  await fresh(main, third)
  assert.deepEqual(await third.evaluate(() => window.__HOST_METADATA__.__windows.map((w) => w.label)), ['main', 'other', 'third'])
  await main.evaluate(() => window.listenTo('host://destroyed', null, window.recorder('destroyed')))
  bridge.event('other', 'destroyed')
  await third.waitForFunction(() => window.__HOST_METADATA__.__windows.length === 2)
  assert.deepEqual(await third.evaluate(() => window.__HOST_METADATA__.__windows.map((w) => w.label)), ['main', 'third'])
  await main.waitForFunction(() => window.got.length === 1)
  assert.deepEqual(await main.evaluate(() => window.got.map((g) => [g.event, g.windowLabel, g.payload])),
    [['host://destroyed', 'other', null]])
})
