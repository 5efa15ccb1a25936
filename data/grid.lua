-- Grid: lines at a fixed distance in image pixels over the whole image.

function onLoad()
    addIntParameter("Spacing", 10, 1000, 100)
    addColorParameter("Color", 0x00FF00)
    addFloatParameter("Opacity", 0.0, 1.0, 0.6)
end

function onInitialize()
end

function onRender()
    EnabledRelativeCoordinates()
    local width = graphicsWidth()
    local height = graphicsHeight()
    local spacing = getIntParameter("Spacing")
    if spacing < 1 then
        return
    end
    local r, g, b = getColorParameter("Color")
    setColor(r, g, b)
    setAlpha(getFloatParameter("Opacity"))
    setLineWidth(1)
    for x = spacing, width - 1, spacing do
        drawLine(x, 0, x, height)
    end
    for y = spacing, height - 1, spacing do
        drawLine(0, y, width, y)
    end
end

function onClose()
end
