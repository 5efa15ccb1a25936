-- Brightness: the mean grey value of the current frame (0 to 255), from the device's
-- histogram, written in the top left corner.

function onLoad()
    addIntParameter("Text size", 8, 72, 20)
    addColorParameter("Text color", 0xFFFF00)
    addBoolParameter("Background", true)
end

function onInitialize()
end

-- The mean of a histogram table of 256 counts, darkest first; nil when it counts nothing.
local function meanOf(counts)
    if counts == nil then
        return nil
    end
    local total, weighted = 0, 0
    for i = 1, #counts do
        total = total + counts[i]
        weighted = weighted + (i - 1) * counts[i]
    end
    if total == 0 then
        return nil
    end
    return weighted / total
end

function onRender()
    local mean = meanOf(getHistogramChannelGray())
    local text = "Brightness: -"
    if mean ~= nil then
        text = string.format("Brightness: %.1f", mean)
    end
    setFont("arial.ttf", getIntParameter("Text size"))
    local width, height = textSize(text)
    if getBoolParameter("Background") then
        setColor(0, 0, 0)
        setAlpha(0.6)
        drawFilledRect(10, 10, width + 16, height + 10)
    end
    local r, g, b = getColorParameter("Text color")
    setColor(r, g, b)
    setAlpha(1.0)
    drawString(text, 18, 15)
end

function onClose()
end
